#!/usr/bin/env python3
"""Writes the debug tools' content: the camera test's scene and animation controller, the debug
options panel, the fake cursor's layout and its cursor images.

    python3 tools/assets/make_debug_content.py

The test scene's fighter is the player's template (assets/Characters/Player.json) with only what
shows: its bones, body and sword, no physics and no play. Run this again after the player's
template changes. Only the standard library; the images are drawn by make_sprites.py's helpers.
"""

import copy
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import make_sprites  # noqa: E402  (beside this script)

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
ASSETS = os.path.join(ROOT, "assets")
DEBUG = os.path.join(ASSETS, "Debug")
SPRITES = os.path.join(DEBUG, "Sprites")

# Components that only draw; everything else of the player's template (bodies, joints, the
# play's behaviours) is left out of the test scene.
DRAWING = {"SkinnedMeshRenderer", "MeshRenderer"}


def load(path):
    with open(path) as f:
        return json.load(f)


def save(path, data):
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def visual(obj):
    """The object and its children with only drawing components; nested templates inlined."""
    if "template" in obj:
        inner = load(os.path.join(ASSETS, obj["template"] + ".json"))
        merged = copy.deepcopy(inner)
        for key, value in obj.items():
            if key != "template":
                merged[key] = value
        obj = merged
    out = {k: v for k, v in obj.items() if k not in ("components", "children", "layer")}
    comps = [c for c in obj.get("components", []) if c.get("type") in DRAWING]
    if comps:
        out["components"] = comps
    kids = [visual(c) for c in obj.get("children", [])]
    if kids:
        out["children"] = kids
    return out


def find(obj, name):
    if obj.get("name") == name:
        return obj
    for child in obj.get("children", []):
        found = find(child, name)
        if found:
            return found
    return None


def camera(name, position, rotation, active, fov=60):
    return {
        "name": name,
        "active": active,
        "position": position,
        "rotation": rotation,
        "components": [{"type": "Camera", "fieldOfView": fov, "near": 0.05, "far": 200,
                        "clearFlags": "color", "clearColor": "#8FB8DE"}],
    }


def box(name, position, size, colour, active=True):
    return {"name": name, "position": position, "active": active,
            "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box", "size": size},
                            "material": {"name": name, "color": colour}}]}


def camera_test_scene():
    player = load(os.path.join(ASSETS, "Characters", "Player.json"))
    fighter = visual(player)
    fighter["name"] = "Fighter"
    animator = {"type": "Animator", "controller": "Animations/CameraTest.controller.json",
                "rig": "Animations/Fighter.rig.json"}
    fighter["components"] = [animator] + fighter.get("components", []) + [{
        "type": "PlayerCameraTestBehaviour",
        "tpsObjects": ["Shadow", "TpsMarker"],
        "fpsCam1": "FpsCam1",
        "fpsCam2": "FpsCam2",
        "tpsCam": "TpsCam",
    }]
    # First person 1: the eyes, riding on the head bone, so the view bobs with the stride.
    head = find(fighter, "Head")
    head.setdefault("children", []).append(camera("FpsCam1", [0, 0.1, 0.14], [0, 0, 0], False))
    # First person 2: a steady chest-high view, tilted down onto the hands and the sword.
    fighter["children"].append(camera("FpsCam2", [0, 1.45, 0.25], [28, 0, 0], False, fov=70))
    # Third person: behind, above and to the right of the fighter, looking at it.
    fighter["children"].append(camera("TpsCam", [1.6, 2.6, -4.2], [18, -18, 0], False))
    # Shown only with the third-person camera: the fighter's shadow and a marker ring.
    fighter["children"].append({"name": "Shadow", "position": [0, 0.01, 0], "components": [{
        "type": "MeshRenderer", "mesh": {"primitive": "cylinder", "radius": 0.55, "height": 0.01},
        "material": {"name": "Shadow", "color": "#2B3A22"}}]})
    fighter["children"].append({"name": "TpsMarker", "position": [0, 2.3, 0], "components": [{
        "type": "MeshRenderer", "mesh": {"primitive": "sphere", "radius": 0.12},
        "material": {"name": "TpsMarker", "color": "#FFD23F"}}]})

    props = []
    # Posts in rows ahead of the fighter and a wall far ahead: the first-person views look at them.
    colours = ["#C0504D", "#4F81BD", "#9BBB59", "#8064A2"]
    for row in range(4):
        for side in (-1, 1):
            props.append(box("Post_%d_%s" % (row, "L" if side < 0 else "R"),
                             [side * 1.8, 0.75, 3.0 + row * 3.0], [0.4, 1.5, 0.4], colours[row]))
    props.append(box("Wall", [0, 1.5, 16.0], [10, 3, 0.5], "#B9A37E"))
    return {
        "_about": ["The camera test's scene (written by tools/assets/make_debug_content.py): a fighter running",
                   "in place among posts, two first-person cameras (FpsCam1 on the head, FpsCam2 steady at the",
                   "chest) and a third-person one (TpsCam). The choice is kept under the preference TestCam."],
        "name": "CameraTestScene",
        "children": [
            {"name": "Ground", "components": [{"type": "MeshRenderer",
                                                "mesh": {"primitive": "plane", "size": [40, 40]},
                                                "material": {"name": "TestGround", "color": "#7FA457"}}]},
            fighter,
        ] + props,
    }


def controller():
    # The stride slows to 0.7 in the first-person views: the test's animation parameter
    # "MovementSpeed" chooses between the run at full and at 0.7 speed.
    return {
        "_note": "The camera test's fighter (make_debug_content.py): runs in place; MovementSpeed below 0.85 walks.",
        "name": "CameraTest",
        "defaultState": "Run",
        "parameters": [{"name": "MovementSpeed", "type": "float", "default": 1.0}],
        "states": [
            {"name": "Run", "clip": "Run.clip.json"},
            {"name": "Walk", "clip": "Run.clip.json", "speed": 0.7},
        ],
        "transitions": [
            {"from": "Run", "to": "Walk", "conditions": [{"parameter": "MovementSpeed", "less": 0.85}], "blend": 0.2},
            {"from": "Walk", "to": "Run", "conditions": [{"parameter": "MovementSpeed", "greater": 0.85}], "blend": 0.2},
        ],
    }


def rect(**fields):
    return dict({"type": "RectTransform"}, **fields)


def text(value, size, colour="#FFFFFF", **fields):
    return dict({"type": "Text", "text": value, "fontSize": size, "color": colour}, **fields)


def options_panel():
    actions = ["FpsCam1", "FpsCam2", "TpsCam"]
    buttons = []
    for i, name in enumerate(actions):
        buttons.append({
            "name": name,
            "components": [rect(anchorMin=[0.5, 1], anchorMax=[0.5, 1], pivot=[0.5, 1], sizeDelta=[560, 120],
                                anchoredPosition=[0, -170 - i * 150]),
                           {"type": "Image", "sprite": "UI/Sprites/ButtonGreen"}, {"type": "Button"}],
            "children": [{"name": "Label", "components": [
                rect(anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0]), text(name, 60)]}],
        })
    panel = {
        "name": "Panel",
        "active": False,
        "components": [rect(anchorMin=[0.5, 1], anchorMax=[0.5, 1], pivot=[0.5, 1], sizeDelta=[760, 800],
                            anchoredPosition=[0, -120]),
                       {"type": "Image", "sprite": "UI/Sprites/Panel", "color": "#FFFFFFF0"}],
        "children": [
            {"name": "Title", "components": [
                rect(anchorMin=[0.5, 1], anchorMax=[0.5, 1], pivot=[0.5, 1], sizeDelta=[700, 100],
                     anchoredPosition=[0, -40]), text("DEBUG OPTIONS", 64, "#FFD23F")]},
        ] + buttons + [
            {"name": "Status", "components": [
                rect(anchorMin=[0.5, 0], anchorMax=[0.5, 0], pivot=[0.5, 0], sizeDelta=[700, 110],
                     anchoredPosition=[0, 95]), text("", 32)]},
            {"name": "Hint", "components": [
                rect(anchorMin=[0.5, 0], anchorMax=[0.5, 0], pivot=[0.5, 0], sizeDelta=[700, 60],
                     anchoredPosition=[0, 30]), text("F3 closes", 36, "#C8C8C8")]},
        ],
    }
    return {
        "_about": ["The in-game debug options panel (make_debug_content.py): F3 opens and closes it in any",
                   "scene. Above every canvas of the game (the fade is at 100). Each button is named after the",
                   "debug action it runs."],
        "name": "DebugOptions",
        "components": [rect(), {"type": "Canvas", "sortingOrder": 110, "referenceResolution": [1080, 1920]},
                       {"type": "DebugOptionsPanel", "panel": "Panel",
                        "buttons": ["Panel/" + a for a in actions], "status": "Panel/Status"}],
        "children": [panel],
    }


CURSORS = ["CursorArrow", "CursorHand", "CursorRing"]


def fake_cursor():
    images = []
    for name in CURSORS:
        # The hot spot is the image's top-left corner (the arrow's and the hand's tip), except
        # for the ring, whose hot spot is its centre.
        pivot = [0.5, 0.5] if name == "CursorRing" else [0, 1]
        images.append({"name": name, "active": False, "components": [
            rect(pivot=pivot, sizeDelta=[72, 72]),
            {"type": "Image", "sprite": "Debug/Sprites/" + name, "raycastTarget": False}]})
    return {
        "_about": ["The fake cursor (make_debug_content.py): a node that follows the pointer and shows one of",
                   "its cursor images; K and L choose the previous and next, Space hides it (the system",
                   "pointer comes back) or shows it again. Its canvas is above the debug options panel."],
        "name": "FakeCursorCanvas",
        "components": [rect(), {"type": "Canvas", "sortingOrder": 120, "referenceResolution": [1080, 1920]}],
        "children": [{"name": "FakeCursor", "components": [
            rect(anchorMin=[0, 0], anchorMax=[0, 0], sizeDelta=[72, 72]),
            {"type": "FakeCursor", "cursors": CURSORS, "currentCursor": 0}], "children": images}],
    }


def cursor_images():
    s = 72
    # The classic arrow: white with a dark rim.
    arrow = [(4, 4), (4, 60), (18, 47), (28, 68), (38, 63), (28, 43), (46, 43)]

    def arrow_shade(x, y):
        d = make_sprites.polygon(x, y, arrow)
        if d < -3.0:
            return (1.0, 1.0, 1.0, 1.0)
        if d < 0.0:
            return (0.08, 0.08, 0.1, 1.0)
        return None

    # A pointing hand: a finger up from a palm, yellow with a dark rim.
    def hand_shade(x, y):
        d = min(make_sprites.rounded_box(x, y, 16, 24, 7, 20, 7), make_sprites.rounded_box(x, y, 32, 50, 24, 18, 9))
        if d < -3.0:
            return (1.0, 0.85, 0.3, 1.0)
        if d < 0.0:
            return (0.2, 0.12, 0.02, 1.0)
        return None

    # A ring with a dot: a target marker for recordings, red.
    def ring_shade(x, y):
        r = make_sprites.circle(x, y, s / 2, s / 2, 0)
        if abs(r - 26) < 5 or r < 5:
            return (0.95, 0.2, 0.2, 1.0)
        if abs(r - 26) < 7 or r < 7:
            return (1.0, 1.0, 1.0, 1.0)
        return None

    os.makedirs(SPRITES, exist_ok=True)
    for name, shade in (("CursorArrow", arrow_shade), ("CursorHand", hand_shade), ("CursorRing", ring_shade)):
        make_sprites.write_png(os.path.join(SPRITES, name + ".png"), s, s, make_sprites.render(s, s, shade))


def main():
    os.makedirs(DEBUG, exist_ok=True)
    save(os.path.join(DEBUG, "CameraTestScene.json"), camera_test_scene())
    save(os.path.join(ASSETS, "Animations", "CameraTest.controller.json"), controller())
    save(os.path.join(DEBUG, "DebugOptionsPanel.json"), options_panel())
    save(os.path.join(DEBUG, "FakeCursor.json"), fake_cursor())
    cursor_images()


if __name__ == "__main__":
    main()
