#!/usr/bin/env python3
"""Writes the fighter rig and the fighter, sword, body, character-data and level templates under assets/.

The fighter hierarchy is long and repetitive (bones with bodies, colliders and joints), so it is
generated here from tables; edit the tables and run `python3 tools/assets/make_content.py`.
Positions are metres, rotations Euler degrees, the fighter faces +z with up +y.

Fighters are low-poly figures: a body skinned to the rig in the dress colour (lathes: a torso
that tapers to the waist, limbs that narrow to the wrists and ankles), and rigid pieces parented
to the bones (head, hair or headgear, hands, belt, boots) in their own colours. Levels are
written from LEVELS: their look (sky, ground, light and fog, props), their difficulty (parry
window, enemies per stage) and their enemies' dress (rank and colours). The contrast test
(tests/game/play/levels/ContrastTest.cpp) checks the colours this script writes.
"""
import json
import os
import random

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")

# The fighter's skeleton, written to the rig asset and to the bone objects of the fighter templates:
# name, parent, rest position (metres from the parent joint; limbs hang along -y), collider, mass
RIG = "Animations/Fighter.rig.json"
BONES = [
    ("Hips", None, [0, 1.0, 0], {"type": "BoxCollider", "center": [0, 0, 0], "size": [0.32, 0.2, 0.2]}, 8),
    ("Torso", "Hips", [0, 0.1, 0], {"type": "CapsuleCollider", "center": [0, 0.22, 0], "radius": 0.17, "height": 0.52}, 14),
    ("Head", "Torso", [0, 0.52, 0], {"type": "SphereCollider", "center": [0, 0.12, 0], "radius": 0.12}, 4),
    ("ArmL", "Torso", [-0.21, 0.42, 0], {"type": "CapsuleCollider", "center": [0, -0.15, 0], "radius": 0.06, "height": 0.3}, 2),
    ("ForearmL", "ArmL", [0, -0.3, 0], {"type": "CapsuleCollider", "center": [0, -0.13, 0], "radius": 0.05, "height": 0.28}, 1.5),
    ("ArmR", "Torso", [0.21, 0.42, 0], {"type": "CapsuleCollider", "center": [0, -0.15, 0], "radius": 0.06, "height": 0.3}, 2),
    ("ForearmR", "ArmR", [0, -0.3, 0], {"type": "CapsuleCollider", "center": [0, -0.13, 0], "radius": 0.05, "height": 0.28}, 1.5),
    ("HandR", "ForearmR", [0, -0.27, 0], None, 0),
    ("LegL", "Hips", [-0.1, -0.05, 0], {"type": "CapsuleCollider", "center": [0, -0.22, 0], "radius": 0.08, "height": 0.45}, 5),
    ("ShinL", "LegL", [0, -0.45, 0], {"type": "CapsuleCollider", "center": [0, -0.22, 0], "radius": 0.07, "height": 0.45}, 3.5),
    ("LegR", "Hips", [0.1, -0.05, 0], {"type": "CapsuleCollider", "center": [0, -0.22, 0], "radius": 0.08, "height": 0.45}, 5),
    ("ShinR", "LegR", [0, -0.45, 0], {"type": "CapsuleCollider", "center": [0, -0.22, 0], "radius": 0.07, "height": 0.45}, 3.5),
]
RAGDOLL_BONES = [b[0] for b in BONES if b[3]]


def bone_node(name, extra_children):
    _, parent, position, collider, mass = next(b for b in BONES if b[0] == name)
    node = {"name": name, "position": position, "children": []}
    if collider:
        # "Bones" touch nothing while animated; the ragdoll moves them to "Ragdoll" and makes
        # them dynamic on death.
        node["layer"] = "Bones"
        node["components"] = [
            {"type": "Rigidbody", "mass": mass, "isKinematic": True, "useGravity": False},
            collider,
        ]
        if parent:
            node["components"].append({"type": "CharacterJoint", "connectedBody": parent, "swing": 45, "twist": 25})
    for child in BONES:
        if child[1] == name:
            node["children"].append(bone_node(child[0], extra_children))
    node["children"] += extra_children.get(name, [])
    if not node["children"]:
        del node["children"]
    return node



def lathe(profile, segments=8, **placement):
    part = {"primitive": "lathe", "profile": [[round(r, 4), round(y, 4)] for r, y in profile], "segments": segments}
    part.update(placement)
    return part


def renderer_object(name, parts, color, position=None, emission=None):
    """A rigid piece: an object with one MeshRenderer, parented where it is placed."""
    material = {"name": name, "color": color}
    if emission:
        material["emission"] = emission
    mesh = {"parts": parts} if len(parts) > 1 else parts[0]
    obj = {"name": name, "components": [{"type": "MeshRenderer", "mesh": mesh, "material": material}]}
    if position:
        obj["position"] = position
    return obj


# ---- Fighters ----

# Rigid pieces per bone, in skin and accessory colours (names must not clash with bone names).
def head_pieces(skin):
    return [renderer_object("HeadMesh", [
        {"primitive": "cylinder", "radius": 0.05, "height": 0.08, "segments": 6, "position": [0, 0.01, 0]},
        lathe([(0, 0.27), (0.07, 0.262), (0.11, 0.215), (0.12, 0.145), (0.105, 0.075), (0.07, 0.035), (0, 0.03)],
              8, scale=[0.95, 1, 1.05]),
    ], skin)]


# Headgear: (parts, colour) pieces placed on the Head bone.
HEADGEAR = {
    "Hair": lambda c: [("Hair", [lathe([(0, 0.292), (0.08, 0.283), (0.125, 0.23), (0.13, 0.16), (0, 0.16)], 8,
                                       position=[0, 0, -0.01])], c["gear"])],
    "Hood": lambda c: [("Hood", [
        lathe([(0, 0.31), (0.09, 0.297), (0.138, 0.23), (0.142, 0.15), (0, 0.15)], 8),
        {"primitive": "box", "size": [0.25, 0.22, 0.07], "position": [0, 0.1, -0.1]},
        {"primitive": "box", "size": [0.3, 0.06, 0.24], "position": [0, -0.02, -0.02]},
    ], c["gear"])],
    "Bandana": lambda c: [
        ("Hair", [lathe([(0, 0.292), (0.08, 0.283), (0.125, 0.23), (0.13, 0.16), (0, 0.16)], 8,
                        position=[0, 0, -0.01])], c["hair"]),
        ("Bandana", [{"primitive": "cylinder", "radius": 0.131, "height": 0.045, "segments": 8,
                      "position": [0, 0.2, 0]},
                     {"primitive": "box", "size": [0.05, 0.1, 0.03], "position": [0.03, 0.15, -0.14],
                      "rotation": [0, 0, 20]}], c["gear"]),
    ],
    "Helmet": lambda c: [("Helmet", [
        lathe([(0, 0.315), (0.08, 0.304), (0.132, 0.245), (0.138, 0.16), (0.165, 0.15), (0.165, 0.13), (0, 0.13)], 8),
        {"primitive": "box", "size": [0.022, 0.09, 0.025], "position": [0, 0.12, 0.128]},
    ], c["gear"])],
    "GreatHelm": lambda c: [
        ("Helm", [lathe([(0, 0.305), (0.1, 0.295), (0.137, 0.255), (0.14, 0.03), (0, 0.03)], 8)], c["gear"]),
        ("Visor", [{"primitive": "box", "size": [0.19, 0.028, 0.03], "position": [0, 0.165, 0.13]}], "#101014"),
        ("Plume", [lathe([(0, 0.47), (0.028, 0.44), (0.04, 0.36), (0.02, 0.3), (0, 0.3)], 6,
                         position=[0, 0, -0.02])], c["plume"]),
    ],
}


def accessories(look):
    """The rigid pieces of a fighter, keyed by the bone they hang from."""
    gear = [renderer_object(name, parts, color) for name, parts, color in HEADGEAR[look["headgear"]](look)]
    boot = [lathe([(0, -0.24), (0.072, -0.25), (0.074, -0.44), (0.078, -0.5), (0, -0.5)], 7),
            {"primitive": "box", "size": [0.11, 0.07, 0.17], "position": [0, -0.465, 0.07]}]
    hand = [{"primitive": "sphere", "radius": 0.048, "segments": 6, "rings": 4}]
    pieces = {
        "Head": head_pieces(look["skin"]) + gear,
        "Hips": [renderer_object("Belt", [{"primitive": "cylinder", "radius": 0.165, "height": 0.055, "segments": 8,
                                           "position": [0, 0.045, 0], "scale": [1, 1, 0.74]}], look["belt"])],
        "ShinL": [renderer_object("BootL", boot, look["boots"])],
        "ShinR": [renderer_object("BootR", boot, look["boots"])],
        "ForearmL": [renderer_object("HandL", hand, look["skin"], position=[0, -0.29, 0])],
        "HandR": [renderer_object("HandMesh", hand, look["skin"], position=[0, -0.01, 0])],
    }
    if look.get("pauldrons"):
        pad = [{"primitive": "sphere", "radius": 0.09, "segments": 7, "rings": 4, "scale": [1, 0.72, 1]}]
        pieces["ArmL"] = [renderer_object("PadL", pad, look["gear"], position=[-0.01, 0.0, 0])]
        pieces["ArmR"] = [renderer_object("PadR", pad, look["gear"], position=[0.01, 0.0, 0])]
    return pieces


def fighter(name, behaviour, look, sword_child=None, mesh=None, material=None):
    extra = accessories(look)
    if sword_child:
        extra["HandR"] = extra.get("HandR", []) + [sword_child]
    renderer = {"type": "SkinnedMeshRenderer"}
    if mesh:
        renderer["mesh"] = mesh
    if material:
        renderer["material"] = material
    ragdoll = {"type": "RagdollBehaviour", "bones": RAGDOLL_BONES, "nonBones": ["."]}
    if sword_child:
        ragdoll["weapon"] = "HandR/" + sword_child["name"]
    return {
        "name": name,
        "layer": "Character",
        "components": [
            {"type": "Timeline"},
            {"type": "Animator", "controller": "Animations/Fighter.controller.json", "rig": RIG},
            {"type": "AnimatorBehaviour"},
            {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
            {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3, "height": 1.8},
            ragdoll,
            renderer,
        ] + behaviour,
        "children": [bone_node("Hips", extra)],
    }


# The blade's colour is what must read against ground and sky: dark steel by day, bright by night.
BLADES = {"Day": {"Broadsword": "#1E2128", "Longsword": "#232830", "Sabre": "#30282A", "PlayerSword": "#1C2230"},
          "Night": {"Broadsword": "#DCE2EA", "Longsword": "#E8ECF2", "Sabre": "#F0E6D0", "PlayerSword": "#F4F8FF"}}
SWORDS = {  # blade length, width, hilt colour
    "PlayerSword": (0.95, 0.06, "#D4A92A"),
    "Broadsword": (0.95, 0.08, "#6A4424"),
    "Longsword": (1.05, 0.05, "#5A5A60"),
    "Sabre": (0.9, 0.06, "#9A2020"),
}


def sword(name, layer, blade_length, blade_width, color, guard_color, extra_components=()):
    # The grip sits in the hand at the bone's origin; the blade runs along the hand's local +z:
    # a lathe of four sides (a diamond section) turned from +y onto +z, with a pointed tip.
    blade_center = 0.1 + blade_length / 2
    tip = 0.1 + blade_length
    half = blade_width / 2
    return {
        "name": name,
        "layer": layer,
        "rotation": [0, 0, 0],
        "components": [
            {"type": "Rigidbody", "mass": 1.2, "isKinematic": True, "useGravity": False},
            # Thicker than it looks, so that two fast blades cannot pass between physics steps.
            {"type": "BoxCollider", "center": [0, 0, blade_center], "size": [0.12, 0.12, blade_length], "continuous": True},
            {"type": "MeshRenderer",
             "mesh": lathe([(0, tip), (half, tip - 0.14), (half, 0.12), (half * 0.8, 0.1), (0, 0.1)], 4,
                           rotation=[90, 0, 0], scale=[1, 1, 0.3]),
             "material": {"name": name + "Steel", "color": color}},
        ] + list(extra_components),
        "children": [renderer_object("Hilt", [
            {"primitive": "box", "size": [0.24, 0.045, 0.045], "position": [0, 0, 0.09]},
            {"primitive": "cylinder", "radius": 0.024, "height": 0.17, "segments": 6, "rotation": [90, 0, 0]},
            {"primitive": "sphere", "radius": 0.035, "segments": 6, "rings": 4, "position": [0, 0, -0.095]},
        ], guard_color)],
    }


def sword_asset(kind, time):
    return "Characters/Swords/%s%s" % (kind, "" if time == "Day" else "Night")


def body(proportions):
    """The skinned body in the dress colour: lathe parts, each bound to one bone."""
    w, h, limb = proportions["width"], proportions["height"], proportions["limb"]
    arm = lambda r: [(0, 0.04), (0.07 * r, 0.02), (0.066 * r, -0.12), (0.052 * r, -0.29), (0, -0.31)]
    forearm = lambda r: [(0, 0.01), (0.052 * r, -0.01), (0.05 * r, -0.12), (0.04 * r, -0.26), (0, -0.28)]
    thigh = lambda r: [(0, 0.04), (0.095 * r, 0.0), (0.082 * r, -0.25), (0.066 * r, -0.45), (0, -0.47)]
    shin = lambda r: [(0, 0.01), (0.069 * r, -0.02), (0.06 * r, -0.18), (0.05 * r, -0.34), (0, -0.36)]
    return {"parts": [
        dict(lathe([(0, 0.07), (0.15 * w, 0.07), (0.175 * w, -0.04), (0.168 * w, -0.13), (0, -0.13)], 8,
                   scale=[1, 1, 0.74]), bone="Hips"),
        dict(lathe([(0, 0.5 * h), (0.12 * w, 0.5 * h), (0.205 * w, 0.44 * h), (0.195 * w, 0.3 * h),
                    (0.152 * w, 0.12 * h), (0.142 * w, 0.0), (0, -0.02)], 8, scale=[1, 1, 0.64]), bone="Torso"),
        dict(lathe(arm(limb), 6), bone="ArmL"),
        dict(lathe(forearm(limb), 6), bone="ForearmL"),
        dict(lathe(arm(limb), 6), bone="ArmR"),
        dict(lathe(forearm(limb), 6), bone="ForearmR"),
        dict(lathe(thigh(limb), 7), bone="LegL"),
        dict(lathe(shin(limb), 7), bone="ShinL"),
        dict(lathe(thigh(limb), 7), bone="LegR"),
        dict(lathe(shin(limb), 7), bone="ShinR"),
    ]}


BODIES = {
    "Hero": {"width": 1.0, "height": 1.0, "limb": 1.0},
    "Stocky": {"width": 1.22, "height": 0.95, "limb": 1.25},
    "Slim": {"width": 0.86, "height": 1.05, "limb": 0.86},
    "Broad": {"width": 1.14, "height": 1.08, "limb": 1.12},
}

# The player's look by time of day: the dress must read against every ground of that time.
PLAYER = {
    "Day": {"dress": "#1E3A7A", "skin": "#E3B48C", "headgear": "Hair", "gear": "#4A2C18", "belt": "#D4A92A",
            "boots": "#3A2616"},
    "Night": {"dress": "#A8D4FF", "skin": "#E8BC96", "headgear": "Hair", "gear": "#5A3A22", "belt": "#F0C040",
              "boots": "#E6D6BE"},
}

# Enemy ranks, rising with the levels: headgear and trimmings (the dress colours are the level's).
RANKS = {
    "Recruit": {"template": "Characters/Enemy", "headgear": "Hood", "skin": "#C89468", "gear": "#6E4C30",
                "belt": "#3A2A1C", "boots": "#2E2218", "weapons": ["Sabre"]},
    "Bandit": {"template": "Characters/EnemyBandit", "headgear": "Bandana", "skin": "#B98058", "gear": "#A3262A",
               "hair": "#2A1A12", "belt": "#4A3020", "boots": "#2A1E16", "weapons": ["Sabre", "Broadsword"]},
    "Soldier": {"template": "Characters/EnemySoldier", "headgear": "Helmet", "skin": "#C08A60", "gear": "#8C949E",
                "belt": "#2C2C30", "boots": "#26262A", "pauldrons": True, "weapons": ["Broadsword", "Longsword"]},
    "Knight": {"template": "Characters/EnemyKnight", "headgear": "GreatHelm", "skin": "#C08A60", "gear": "#5C636E",
               "plume": "#D22C2C", "belt": "#2C2C30", "boots": "#202024", "pauldrons": True,
               "weapons": ["Longsword", "Broadsword", "Sabre"]},
}

# ---- Props ----


def prop(kind, palette, rng):
    """A scenery piece (no collider: nothing walks into it). `palette` gives its colours."""
    s = rng.uniform(0.8, 1.3)
    if kind == "rock":
        return [("Rock", [lathe([(0, 0.55 * s), (0.4 * s, 0.45 * s), (0.62 * s, 0.18 * s), (0.55 * s, 0), (0, 0)], 5,
                                rotation=[0, rng.uniform(0, 72), 0], scale=[1, 1, rng.uniform(0.6, 0.9)])],
                 palette["rock"], None)]
    if kind == "grass":
        blades = [lathe([(0, 0.55 * s), (0.05, 0)], 3, position=[dx, 0, dz])
                  for dx, dz in ((0, 0), (0.12, 0.05), (-0.1, 0.08), (0.04, -0.1))]
        return [("Grass", blades, palette["grass"], None)]
    if kind == "dune":
        return [("Dune", [{"primitive": "sphere", "radius": 1, "segments": 10, "rings": 5,
                           "scale": [5 * s, 1.1 * s, 3 * s], "position": [0, -0.3, 0]}], palette["dune"], None)]
    if kind == "pine":
        crown = lathe([(0, 4.4 * s), (0.9 * s, 3.0 * s), (0.55 * s, 3.0 * s), (1.3 * s, 1.7 * s), (0.8 * s, 1.7 * s),
                       (1.7 * s, 0.6 * s), (0, 0.6 * s)], 7)
        return [("Trunk", [{"primitive": "cylinder", "radius": 0.16 * s, "height": 1.2 * s, "segments": 5,
                            "position": [0, 0.6 * s, 0]}], palette["trunk"], None),
                ("Crown", [crown], palette["crown"], None)]
    if kind == "tree":
        return [("Trunk", [{"primitive": "cylinder", "radius": 0.16 * s, "height": 2.0 * s, "segments": 5,
                            "position": [0, 1.0 * s, 0]}], palette["trunk"], None),
                ("Crown", [{"primitive": "sphere", "radius": 1.3 * s, "segments": 7, "rings": 5,
                            "position": [0, 2.6 * s, 0], "scale": [1, 0.85, 1]}], palette["crown"], None)]
    if kind == "lantern":
        return [("Post", [{"primitive": "box", "size": [0.1, 2.2, 0.1], "position": [0, 1.1, 0]},
                          {"primitive": "box", "size": [0.5, 0.06, 0.06], "position": [0.2, 2.15, 0]}],
                 palette["post"], None),
                ("Lamp", [lathe([(0, 0.0), (0.13, -0.08), (0.16, -0.28), (0.1, -0.4), (0, -0.4)], 6,
                                position=[0.4, 2.12, 0])], palette["lamp"], palette["lamp"])]
    if kind == "mesa":
        return [("Mesa", [lathe([(0, 3.2 * s), (1.6 * s, 3.2 * s), (1.9 * s, 2.6 * s), (2.1 * s, 0.4 * s),
                                 (2.6 * s, 0), (0, 0)], 6, rotation=[0, rng.uniform(0, 60), 0])], palette["rock"], None)]
    if kind == "bamboo":
        stems = [{"primitive": "cylinder", "radius": 0.05, "height": 3.2 * s * k, "segments": 5,
                  "position": [dx, 1.6 * s * k, dz]} for dx, dz, k in ((0, 0, 1), (0.25, 0.1, 0.8), (-0.2, 0.2, 0.9))]
        return [("Bamboo", stems, palette["grass"], None)]
    raise ValueError(kind)


def props(name, look, length, seed):
    """Scenery along both sides of the path, kept clear of the lane the fighters walk."""
    rng = random.Random(seed)
    out = []
    kinds = look["props"]
    z = -12.0
    i = 0
    while z < length + 30:
        for side in (-1, 1):
            kind = kinds[rng.randrange(len(kinds))]
            near = kind in ("grass", "rock", "lantern", "bamboo")
            x = side * (rng.uniform(3.5, 6.5) if near else rng.uniform(9, 16))
            pieces = prop(kind, look["palette"], rng)
            children = [renderer_object(n, parts, color, emission=em) for n, parts, color, em in pieces]
            obj = {"name": "%s_%d" % (kind.capitalize(), i), "position": [round(x, 2), 0, round(z, 2)],
                   "rotation": [0, round(rng.uniform(0, 360), 1), 0]}
            if kind == "lantern":
                obj["rotation"] = [0, 180 if side > 0 else 0, 0]  # the lamp hangs over the path
            if len(children) == 1:
                obj["components"] = children[0]["components"]
            else:
                obj["children"] = children
            out.append(obj)
            i += 1
        z += rng.uniform(7, 12)
    return {"name": "Props", "children": out}


# ---- Levels ----

# Looks: sky, ground, light and fog, props. "time" chooses the player's and the swords' colours.
LOOKS = {
    "Meadow": {"time": "Day", "sky": ("#4F8FE0", "#CFE6F7", "#B6D79A"), "ground": "#9CC46A",
               "light": ([-0.35, -0.8, 0.45], "#FFF6E4", "#9DB4D0"), "props": ["grass", "rock", "tree"],
               "palette": {"rock": "#8A8A80", "grass": "#5E8F34", "trunk": "#6A4A2E", "crown": "#4C8A38"}},
    "Dunes": {"time": "Day", "sky": ("#E08A3C", "#F7D9A8", "#E8CC94"), "ground": "#E2C48A",
              "light": ([0.4, -0.7, 0.5], "#FFE8C8", "#C8A882"), "props": ["dune", "rock", "dune"],
              "palette": {"rock": "#A8744A", "dune": "#D6B274"}},
    "Frost": {"time": "Day", "sky": ("#6C8FB8", "#E6EEF5", "#D8E4EE"), "ground": "#E4ECF2",
              "light": ([-0.3, -0.6, 0.6], "#F0F6FF", "#A8BCD4"), "props": ["pine", "rock", "pine"],
              "palette": {"rock": "#7A8290", "trunk": "#4A3A30", "crown": "#2E5A48"}},
    "Dusk": {"time": "Night", "sky": ("#221E4A", "#5A3048", "#2A2036"), "ground": "#2E2438",
             "light": ([0.5, -0.45, 0.6], "#FFB890", "#4A3A66"), "props": ["lantern", "rock", "pine"],
             "palette": {"rock": "#4A4050", "post": "#2A1E1A", "lamp": "#FFB04A", "trunk": "#2A1E1A",
                         "crown": "#1E2E30"}},
    "Autumn": {"time": "Day", "sky": ("#5A86C8", "#F2DEC0", "#E2C6A0"), "ground": "#D9AE72",
               "light": ([-0.45, -0.7, 0.4], "#FFE6C0", "#B8A890"), "props": ["tree", "grass", "rock"],
               "palette": {"rock": "#8C7A66", "grass": "#A8742E", "trunk": "#5A3A22", "crown": "#C8541E"}},
    "Canyon": {"time": "Day", "sky": ("#3E7CC8", "#F4D2B0", "#E8B890"), "ground": "#E6A878",
               "light": ([0.3, -0.75, 0.5], "#FFE4C8", "#C89A80"), "props": ["mesa", "rock", "mesa"],
               "palette": {"rock": "#B0603A"}},
    "Night": {"time": "Night", "sky": ("#0C1430", "#26345A", "#141C30"), "ground": "#1C2436",
              "light": ([-0.4, -0.6, 0.5], "#B8C8FF", "#3A4868"), "props": ["pine", "lantern", "rock"],
              "palette": {"rock": "#3A4256", "post": "#1A1A1E", "lamp": "#FFD27A", "trunk": "#1E1A1A",
                          "crown": "#14283A"}},
    "Steppe": {"time": "Day", "sky": ("#4A94D8", "#E8F0D8", "#DCD8A0"), "ground": "#DCCF86",
               "light": ([-0.5, -0.7, 0.35], "#FFF2D8", "#B0B898"), "props": ["grass", "rock", "grass"],
               "palette": {"rock": "#8E8A78", "grass": "#A89A4A"}},
    "Glacier": {"time": "Day", "sky": ("#3A78B8", "#DCF0F8", "#C8E6F0"), "ground": "#C4E4EE",
                "light": ([0.35, -0.65, 0.55], "#F2FAFF", "#9CC0D8"), "props": ["rock", "pine", "rock"],
                "palette": {"rock": "#9CC8DC", "trunk": "#3A3430", "crown": "#2C5048"}},
    "Ember": {"time": "Night", "sky": ("#1A0A0C", "#5A1E14", "#2A1210"), "ground": "#2A1A16",
              "light": ([0.4, -0.55, 0.55], "#FF9A60", "#4A2A24"), "props": ["rock", "lantern", "mesa"],
              "palette": {"rock": "#3A2A26", "post": "#1A1210", "lamp": "#FF6A2A"}},
    "Jade": {"time": "Night", "sky": ("#0E2A2A", "#2E4A3A", "#16302A"), "ground": "#1E3A30",
             "light": ([-0.35, -0.6, 0.5], "#D8FFE8", "#2E4A40"), "props": ["bamboo", "lantern", "bamboo"],
             "palette": {"grass": "#3E7A4A", "post": "#3A1A14", "lamp": "#FF5A3A"}},
    "Ashen": {"time": "Day", "sky": ("#6A7480", "#E2E0DC", "#D0CCC6"), "ground": "#D2CEC6",
              "light": ([-0.3, -0.8, 0.4], "#F4F0EA", "#A8A8AC"), "props": ["pine", "rock", "rock"],
              "palette": {"rock": "#8A8680", "trunk": "#3A3430", "crown": "#5A5A56"}},
}

# The difficulty curve, level by level in play order: the parry window shortens and the enemies
# grow in number and rank over the first levels, then holds while the looks go round. After the
# last entry the list starts again from the first. Stages list their enemy counts.
LEVELS = [
    # name, rank, dress colours, parry window (game seconds), enemies per stage
    ("Meadow", "Recruit", ["#8E1C1C", "#5A2A7A", "#7A3A12"], 1.6, [1, 2]),
    ("Dunes", "Recruit", ["#7A1E2E", "#2E3A6E", "#5A2A1A"], 1.5, [2, 3]),
    ("Frost", "Bandit", ["#7A1818", "#3A2A5A", "#5A3418"], 1.4, [1, 2, 3]),
    ("Dusk", "Bandit", ["#F0DCA8", "#F29A7A", "#E8C040"], 1.3, [2, 3, 3]),
    ("Autumn", "Soldier", ["#2A3A6A", "#5A1A3A", "#1E4A3A"], 1.2, [2, 3, 4]),
    ("Canyon", "Soldier", ["#1E3A5A", "#3A2A5A", "#2A4A2A"], 1.1, [3, 3, 4]),
    ("Night", "Knight", ["#E8E0D0", "#F2C060", "#E08A8A"], 1.0, [3, 3, 4]),
    ("Steppe", "Soldier", ["#6A1A1A", "#2A2A5A", "#4A2A12"], 1.0, [2, 4, 4]),
    ("Glacier", "Knight", ["#5A1414", "#3A1E4A", "#4A2A10"], 1.0, [3, 4, 3]),
    ("Ember", "Knight", ["#F0E0C0", "#E8C860", "#C8D8E8"], 1.0, [3, 3, 4]),
    ("Jade", "Soldier", ["#F2D890", "#F0A890", "#E8E8DC"], 1.0, [2, 4, 4]),
    ("Ashen", "Knight", ["#5A1010", "#1E2A4A", "#3A1A3A"], 1.0, [4, 3, 4]),
]

STAGE_GAP = 42  # metres between stage points
ENEMY_GAP = 9  # metres between the enemies of a stage, the first 10 m ahead
GROUND_WIDTH = 160  # wide enough that its sides stay outside the view and the fog


# The light's strength: a level surface facing the sun gets about its own colour back
# (sun x 0.8 from its slant + ambient), so the content's colours are the colours on screen.
SUN_STRENGTH = 0.72
AMBIENT_STRENGTH = 0.5


def scaled(color, k):
    return "#" + "".join("%02X" % min(255, round(int(color[i:i + 2], 16) * k)) for i in (1, 3, 5))


def character_data_asset(name):
    # The first level's is the generic one that tests and new levels start from.
    return "Characters/CharacterData" if name == LEVELS[0][0] else "Characters/Dress/%s" % name


def level(name, rank, window, stages, seed):
    look = LOOKS[name]
    top, horizon, bottom = look["sky"]
    direction, light, ambient = look["light"]
    rng = random.Random(seed)
    ground_length = STAGE_GAP * len(stages) + 80
    children = [
        {"name": "CombatController", "components": [{"type": "CombatController", "maxParryWaitTime": window,
                                                      "slowMoTimescale": 0.15, "slowMoTimescaleForTarget": 0.7}]},
        {"name": "PlayerStart", "position": [0, 0, 0]},
        {"name": "Ground", "position": [0, 0, STAGE_GAP * len(stages) / 2],
         "components": [
             {"type": "MeshRenderer", "mesh": {"primitive": "plane", "size": [GROUND_WIDTH, ground_length]},
              "material": {"name": name + "Ground", "color": look["ground"]}},
             {"type": "BoxCollider", "center": [0, -0.5, 0], "size": [GROUND_WIDTH, 1, ground_length]}]},
    ]
    stage_names = []
    for i, count in enumerate(stages):
        stage_name = "Stage_%d" % (i + 1)
        stage_names.append(stage_name)
        stage_children = [{"name": "PlayerPoint", "position": [0, 0, 0]}]
        for j in range(count):
            x = round(rng.uniform(-0.6, 0.6), 1)
            stage_children.append({"name": "Spawn_%d" % j, "position": [x, 0, 10 + ENEMY_GAP * j],
                                   "rotation": [0, 180, 0]})
        children.append({
            "name": stage_name, "position": [0, 0, 6 + STAGE_GAP * i],
            "components": [{"type": "StageController", "spawnPositions": ["Spawn_%d" % j for j in range(count)],
                            "playerStartPosition": "PlayerPoint"}],
            "children": stage_children})
    last_z = 6 + STAGE_GAP * (len(stages) - 1)
    children.append(props(name, look, last_z + 10 + ENEMY_GAP * max(stages), seed + 1))
    children.append({
        "name": "Confetti", "position": [0, 0, last_z + 4],
        "components": [{"type": "ConfettiBehaviour", "delayAfterSequence": 1.0, "batches": [
            {"delay": 0.0, "effects": ["BurstLeft", "BurstRight"]},
            {"delay": 0.35, "effects": ["Shower"]}]}],
        "children": [
            {"name": "BurstLeft", "template": "Effects/Confetti_Burst", "position": [-2.5, 0.2, 0]},
            {"name": "BurstRight", "template": "Effects/Confetti_Burst", "position": [2.5, 0.2, 0]},
            {"name": "Shower", "template": "Effects/Confetti_Shower", "position": [0, 6, 2]}]})
    return {
        "name": "Level_" + name,
        "components": [{"type": "BladeLevelBehaviour", "characterData": character_data_asset(name),
                        "combatController": "CombatController", "stages": stage_names,
                        "playerInitialTransform": "PlayerStart",
                        "skybox": {"top": top, "horizon": horizon, "bottom": bottom, "name": name + "Sky"},
                        # The fog fades the far ground into the horizon's colour.
                        "lighting": {"lightDirection": direction, "lightColor": scaled(light, SUN_STRENGTH),
                                     "ambientColor": scaled(ambient, AMBIENT_STRENGTH / 0.75),
                                     "fogColor": horizon, "fogStart": 30, "fogEnd": 120}}],
        "children": children,
    }


def character_data(name, rank, dress):
    time = LOOKS[name]["time"]
    r = RANKS[rank]
    bodies = ["Stocky", "Slim", "Broad"]
    return {
        "_note": "Level %s: %s enemies; written by tools/assets/make_content.py." % (name, rank),
        "player": "Characters/Player" if time == "Day" else "Characters/PlayerNight",
        "enemy": r["template"],
        # Each body in every dress colour of the level, so a stage mixes shapes and colours.
        "meshes": [{"mesh": "Characters/Bodies/%s" % b,
                    "materials": [{"name": "%sDress%d" % (name, k), "color": c} for k, c in enumerate(dress)]}
                   for b in bodies],
        "weapons": [sword_asset(kind, time) for kind in r["weapons"]],
    }


def write_rig():
    """One bone per line: the file is read by people editing clips as much as by the game."""
    bones = []
    for name, parent, position, _, _ in BONES:
        bone = {"name": name, "parent": parent, "position": position} if parent else {"name": name, "position": position}
        bones.append("  " + json.dumps(bone))
    note = ("The fighter skeleton, about 1.8 m tall, facing +z with +y up and its right hand on the +x side; "
            "each bone after its parent, positions in metres from the parent joint (limbs hang along -y). The sword "
            "is held in HandR: grip at the bone's origin, blade along its local +z. Written by "
            "tools/assets/make_content.py, which writes the matching bone objects into the fighter templates "
            "(Characters/Player.json, Characters/Enemy.json).")
    with open(os.path.join(ROOT, RIG), "w") as f:
        f.write('{\n "_note": %s,\n "bones": [\n%s\n ]\n}\n' % (json.dumps(note), ",\n".join(bones)))


def write(path, doc):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def main():
    write_rig()
    for time, blades in BLADES.items():
        for kind, color in blades.items():
            length, width, hilt = SWORDS[kind]
            extra = [{"type": "WeaponBehaviour", "helperUpForceMultiplier": 0.6}] if kind == "PlayerSword" else []
            layer = "PlayerWeapon" if kind == "PlayerSword" else "Weapon"
            write(sword_asset(kind, time) + ".json", sword("Sword", layer, length, width, color, hilt, extra))
    for name, proportions in BODIES.items():
        write("Characters/Bodies/%s.json" % name, body(proportions))
    for time, look in PLAYER.items():
        player_sword = {"name": "Sword", "template": sword_asset("PlayerSword", time)}
        write("Characters/Player%s.json" % ("" if time == "Day" else "Night"), fighter(
            "Player", [{"type": "PlayerBehaviour", "selfWeapon": "HandR/Sword", "meleeRange": 2.1}], look,
            sword_child=player_sword, mesh="Characters/Bodies/Hero", material={"name": "Hero" + time,
                                                                                  "color": look["dress"]}))
    for rank, look in RANKS.items():
        write(look["template"] + ".json", fighter(
            "Enemy", [{"type": "EnemyBehaviour", "meleeRange": 2.1},
                      {"type": "MeshChangerBehaviour", "renderer": ".", "weaponPivot": "HandR"}], look))
    for i, (name, rank, dress, window, stages) in enumerate(LEVELS):
        write(character_data_asset(name) + ".json", character_data(name, rank, dress))
        write("Levels/Level_%s.json" % name, level(name, rank, window, stages, 1000 + 17 * i))
    write("Levels/LevelList.json", {"levels": [entry[0] for entry in LEVELS]})


if __name__ == "__main__":
    main()
