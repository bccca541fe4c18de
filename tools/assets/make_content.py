#!/usr/bin/env python3
"""Writes the fighter rig and the fighter, sword, body, character-data and level templates under assets/.

The fighter hierarchy is long and repetitive (bones with bodies, colliders and joints), so it is
generated here from one table; edit the tables and run `python3 tools/assets/make_content.py`.
Positions are metres, rotations Euler degrees, the fighter faces +z with up +y.
"""
import json
import os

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


def fighter(name, behaviour, sword_child=None, mesh=None, material=None):
    extra = {"HandR": [sword_child]} if sword_child else {}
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


def sword(name, layer, blade_length, blade_width, color, guard_color, extra_components=()):
    # The grip sits in the hand at the bone's origin; the blade runs along the hand's local +z.
    blade_center = 0.1 + blade_length / 2
    return {
        "name": name,
        "layer": layer,
        "rotation": [0, 0, 0],
        "components": [
            {"type": "Rigidbody", "mass": 1.2, "isKinematic": True, "useGravity": False},
            # Thicker than it looks, so that two fast blades cannot pass between physics steps.
            {"type": "BoxCollider", "center": [0, 0, blade_center], "size": [0.12, 0.12, blade_length], "continuous": True},
            {"type": "MeshRenderer", "mesh": {"parts": [
                {"primitive": "box", "size": [blade_width, 0.015, blade_length], "position": [0, 0, blade_center]},
                {"primitive": "box", "size": [0.22, 0.04, 0.04], "position": [0, 0, 0.09]},
                {"primitive": "cylinder", "radius": 0.025, "height": 0.18, "rotation": [90, 0, 0], "position": [0, 0, 0]},
            ]}, "materials": [{"name": name + "Steel", "color": color}, {"name": name + "Guard", "color": guard_color}]},
        ] + list(extra_components),
    }


def body(proportions):
    """A body made of primitive parts, each skinned to one bone."""
    w, h, limb = proportions["width"], proportions["height"], proportions["limb"]
    return {"parts": [
        {"bone": "Hips", "primitive": "box", "size": [0.34 * w, 0.22, 0.22 * w]},
        {"bone": "Torso", "primitive": "capsule", "radius": 0.18 * w, "height": 0.56 * h, "position": [0, 0.22 * h, 0]},
        {"bone": "Head", "primitive": "sphere", "radius": 0.13, "position": [0, 0.13, 0]},
        {"bone": "ArmL", "primitive": "capsule", "radius": 0.06 * limb, "height": 0.32, "position": [0, -0.15, 0]},
        {"bone": "ForearmL", "primitive": "capsule", "radius": 0.05 * limb, "height": 0.3, "position": [0, -0.13, 0]},
        {"bone": "ArmR", "primitive": "capsule", "radius": 0.06 * limb, "height": 0.32, "position": [0, -0.15, 0]},
        {"bone": "ForearmR", "primitive": "capsule", "radius": 0.05 * limb, "height": 0.3, "position": [0, -0.13, 0]},
        {"bone": "HandR", "primitive": "sphere", "radius": 0.05, "position": [0, -0.02, 0]},
        {"bone": "LegL", "primitive": "capsule", "radius": 0.085 * limb, "height": 0.48, "position": [0, -0.22, 0]},
        {"bone": "ShinL", "primitive": "capsule", "radius": 0.07 * limb, "height": 0.48, "position": [0, -0.22, 0]},
        {"bone": "LegR", "primitive": "capsule", "radius": 0.085 * limb, "height": 0.48, "position": [0, -0.22, 0]},
        {"bone": "ShinR", "primitive": "capsule", "radius": 0.07 * limb, "height": 0.48, "position": [0, -0.22, 0]},
    ]}


BODIES = {
    "Hero": {"width": 1.0, "height": 1.0, "limb": 1.0},
    "Stocky": {"width": 1.25, "height": 0.95, "limb": 1.3},
    "Slim": {"width": 0.85, "height": 1.05, "limb": 0.85},
    "Broad": {"width": 1.15, "height": 1.1, "limb": 1.15},
}

ENEMY_MATERIALS = {
    "Stocky": [("Crimson", "#B3261E"), ("Rust", "#A4522A"), ("Olive", "#6B7A2A")],
    "Slim": [("Violet", "#6A3FA0"), ("Teal", "#1F7A7A"), ("Ash", "#5E5E66")],
    "Broad": [("Ochre", "#C2912E"), ("Maroon", "#7A1F3D"), ("Slate", "#3F556E")],
}

LEVELS = {
    # name: sky, ground colour, stages as lists of enemy spawn offsets (x, z) from the stage point
    "Meadow": ({"top": "#4F8FE0", "horizon": "#CFE6F7", "bottom": "#6E8F4E"}, "#7FA457",
               [[(0.4, 10)], [(0.0, 10), (-0.6, 19)]]),
    "Dunes": ({"top": "#E08A3C", "horizon": "#F7D9A8", "bottom": "#C9A46A"}, "#D8B77A",
              [[(0.0, 10), (0.6, 19)], [(-0.4, 10), (0.3, 19), (0.0, 28)]]),
    "Frost": ({"top": "#6C8FB8", "horizon": "#E6EEF5", "bottom": "#BFD0DE"}, "#DCE6EE",
              [[(0.3, 10)], [(0.0, 10), (0.5, 19)], [(-0.3, 10), (0.2, 19), (0.0, 28), (0.4, 37)]]),
    "Dusk": ({"top": "#2B2A5C", "horizon": "#D9737A", "bottom": "#3B2E3A"}, "#4A4A44",
             [[(0.0, 10), (-0.5, 19), (0.4, 28)], [(0.2, 10), (-0.2, 19), (0.0, 28), (0.5, 37)]]),
}

STAGE_GAP = 42  # metres between stage points


def level(name, sky, ground, stages):
    children = [
        {"name": "CombatController", "components": [{"type": "CombatController", "maxParryWaitTime": 1.6,
                                                      "slowMoTimescale": 0.15, "slowMoTimescaleForTarget": 0.7}]},
        {"name": "PlayerStart", "position": [0, 0, 0]},
        {"name": "Ground", "position": [0, 0, STAGE_GAP * len(stages) / 2],
         "components": [
             {"type": "MeshRenderer", "mesh": {"primitive": "plane", "size": [60, STAGE_GAP * len(stages) + 80]},
              "material": {"name": name + "Ground", "color": ground}},
             {"type": "BoxCollider", "center": [0, -0.5, 0], "size": [60, 1, STAGE_GAP * len(stages) + 80]}]},
    ]
    stage_names = []
    for i, spawns in enumerate(stages):
        stage_name = "Stage_%d" % (i + 1)
        stage_names.append(stage_name)
        stage_children = [{"name": "PlayerPoint", "position": [0, 0, 0]}]
        for j, (x, z) in enumerate(spawns):
            stage_children.append({"name": "Spawn_%d" % j, "position": [x, 0, z], "rotation": [0, 180, 0]})
        children.append({
            "name": stage_name, "position": [0, 0, 6 + STAGE_GAP * i],
            "components": [{"type": "StageController", "spawnPositions": ["Spawn_%d" % j for j in range(len(spawns))],
                            "playerStartPosition": "PlayerPoint"}],
            "children": stage_children})
    last_z = 6 + STAGE_GAP * (len(stages) - 1)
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
        "components": [{"type": "BladeLevelBehaviour", "characterData": "Characters/CharacterData",
                        "combatController": "CombatController", "stages": stage_names,
                        "playerInitialTransform": "PlayerStart", "skybox": dict(sky, name=name + "Sky")}],
        "children": children,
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
    write("Characters/Swords/PlayerSword.json",
          sword("Sword", "PlayerWeapon", 0.95, 0.06, "#DDE3EA", "#C9A227",
                [{"type": "WeaponBehaviour", "helperUpForceMultiplier": 0.6}]))
    write("Characters/Swords/Broadsword.json", sword("Sword", "Weapon", 0.95, 0.08, "#B8BEC6", "#5A3A22"))
    write("Characters/Swords/Longsword.json", sword("Sword", "Weapon", 1.05, 0.05, "#C9CED6", "#2E2E2E"))
    write("Characters/Swords/Sabre.json", sword("Sword", "Weapon", 0.9, 0.06, "#D8D2C2", "#8A1C1C"))
    for name, proportions in BODIES.items():
        write("Characters/Bodies/%s.json" % name, body(proportions))
    player_sword = {"name": "Sword", "template": "Characters/Swords/PlayerSword"}
    write("Characters/Player.json", fighter(
        "Player", [{"type": "PlayerBehaviour", "selfWeapon": "HandR/Sword", "meleeRange": 2.1}],
        sword_child=player_sword, mesh="Characters/Bodies/Hero", material={"name": "Hero", "color": "#2F6FD0"}))
    write("Characters/Enemy.json", fighter(
        "Enemy", [{"type": "EnemyBehaviour", "meleeRange": 2.1},
                  {"type": "MeshChangerBehaviour", "renderer": ".", "weaponPivot": "HandR"}]))
    write("Characters/CharacterData.json", {
        "player": "Characters/Player",
        "enemy": "Characters/Enemy",
        "meshes": [{"mesh": "Characters/Bodies/%s" % body_name,
                    "materials": [{"name": m, "color": c} for m, c in materials]}
                   for body_name, materials in ENEMY_MATERIALS.items()],
        "weapons": ["Characters/Swords/Broadsword", "Characters/Swords/Longsword", "Characters/Swords/Sabre"],
    })
    for name, (sky, ground, stages) in LEVELS.items():
        write("Levels/Level_%s.json" % name, level(name, sky, ground, stages))
    write("Levels/LevelList.json", {"levels": list(LEVELS.keys())})


if __name__ == "__main__":
    main()
