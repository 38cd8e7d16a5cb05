# Makes every model under data/models/ from scratch: the six species (rigged,
# seven clips each), the nine weapons, the player's hands, trees (pine, birch,
# snowy pine, dead pine) with their distant versions, rocks and bushes. Run
# headless by scripts/make-models.sh:
#
#   blender -b --factory-startup -P tools/models/make_models.py -- OUTDIR
#
# Everything is built from a few solids with a plain colour per face (a
# material per colour), so the files stay small and the look stays low-poly. Blender's
# axes: z up, the models look along -y (glTF's +z, the game's forward).
#
# Contents: [solids] the parts; [rig] skeleton and skin; [clips] keyframed
# actions; [species] body plans and gaits; [props] weapons, hands, trees,
# rocks, bushes; [export].

import math
import os
import random
import sys

import bpy
from mathutils import Matrix, Quaternion, Vector

FPS = 30

# --- [solids] ---------------------------------------------------------------


class Parts:
    """Faces with a colour each and a bone for every vertex (rigid skin)."""

    def __init__(self):
        self.verts = []
        self.bones = []
        self.faces = []
        self.colors = []

    def _add(self, points, faces, color, bone):
        base = len(self.verts)
        self.verts.extend(Vector(p) for p in points)
        self.bones.extend([bone] * len(points))
        for f in faces:
            self.faces.append([base + i for i in f])
            self.colors.append(color)

    def tube(self, a, b, ra, rb, color, bone, sides=6, squash=1.0, cap=True):
        """A tapered prism from point a (radius ra) to b (radius rb)."""
        a, b = Vector(a), Vector(b)
        axis = (b - a).normalized()
        side = axis.cross(Vector((0, 0, 1)))
        if side.length < 1e-3:
            side = axis.cross(Vector((0, 1, 0)))
        side.normalize()
        up = side.cross(axis).normalized()
        pts = []
        for centre, r in ((a, ra), (b, rb)):
            for i in range(sides):
                t = 2 * math.pi * (i + 0.5) / sides
                pts.append(centre + side * (math.cos(t) * r) + up * (math.sin(t) * r * squash))
        faces = []
        for i in range(sides):
            j = (i + 1) % sides
            faces.append([i, j, sides + j, sides + i])
        if cap:
            faces.append(list(reversed(range(sides))))
            faces.append([sides + i for i in range(sides)])
        self._add(pts, faces, color, bone)

    def blob(self, centre, radii, color, bone, segs=8, rings=5, squeeze_front=0.0):
        """A low-poly ellipsoid; squeeze_front narrows its -y end (a snout)."""
        cx, cy, cz = centre
        rx, ry, rz = radii
        pts = [(cx, cy, cz - rz)]
        for r in range(1, rings):
            phi = math.pi * r / rings - math.pi / 2
            for s in range(segs):
                th = 2 * math.pi * s / segs
                y = math.sin(th) * math.cos(phi)
                k = 1.0 - squeeze_front * max(0.0, -y)
                pts.append((cx + math.cos(th) * math.cos(phi) * rx * k, cy + y * ry,
                            cz + math.sin(phi) * rz * k))
        pts.append((cx, cy, cz + rz))
        faces = []
        top = len(pts) - 1
        for s in range(segs):
            faces.append([0, 1 + (s + 1) % segs, 1 + s])
        for r in range(rings - 2):
            for s in range(segs):
                a = 1 + r * segs + s
                b = 1 + r * segs + (s + 1) % segs
                faces.append([a, b, b + segs, a + segs])
        last = 1 + (rings - 2) * segs
        for s in range(segs):
            faces.append([last + s, last + (s + 1) % segs, top])
        self._add(pts, faces, color, bone)

    def box(self, centre, size, color, bone, rot=None):
        cx, cy, cz = centre
        hx, hy, hz = (s / 2 for s in size)
        m = rot or Matrix.Identity(3)
        pts = []
        for x in (-hx, hx):
            for y in (-hy, hy):
                for z in (-hz, hz):
                    pts.append(Vector((cx, cy, cz)) + m @ Vector((x, y, z)))
        faces = [[0, 1, 3, 2], [4, 6, 7, 5], [0, 4, 5, 1], [2, 3, 7, 6], [0, 2, 6, 4], [1, 5, 7, 3]]
        self._add(pts, faces, color, bone)

    def cone(self, base, tip, r, color, bone, sides=6):
        base, tip = Vector(base), Vector(tip)
        axis = (tip - base).normalized()
        side = axis.cross(Vector((0, 0, 1)))
        if side.length < 1e-3:
            side = axis.cross(Vector((0, 1, 0)))
        side.normalize()
        up = side.cross(axis).normalized()
        pts = [base + side * (math.cos(2 * math.pi * i / sides) * r) +
               up * (math.sin(2 * math.pi * i / sides) * r) for i in range(sides)]
        pts.append(tip)
        faces = [[i, (i + 1) % sides, sides] for i in range(sides)]
        faces.append(list(reversed(range(sides))))
        self._add(pts, faces, color, bone)

    def rock(self, centre, radius, color, bone, seed, segs=7, rings=5, flat=0.7):
        rnd = random.Random(seed)
        start = len(self.verts)
        self.blob(centre, (radius, radius * rnd.uniform(0.8, 1.2), radius * flat), color, bone,
                  segs, rings)
        for i in range(start, len(self.verts)):
            v = self.verts[i]
            d = v - Vector(centre)
            self.verts[i] = Vector(centre) + d * rnd.uniform(0.8, 1.15)

    def make_object(self, name, flip_faces=False):
        mesh = bpy.data.meshes.new(name)
        mesh.from_pydata([tuple(v) for v in self.verts], [], self.faces)
        # One material per colour (the exporter keeps a material's base colour
        # exactly; the loader folds them into vertex colours of one mesh).
        palette = sorted(set(self.colors))
        for poly in mesh.polygons:
            poly.material_index = palette.index(self.colors[poly.index])
            poly.use_smooth = False
        mesh.update()
        mesh.validate()
        obj = bpy.data.objects.new(name, mesh)
        bpy.context.scene.collection.objects.link(obj)
        bpy.context.view_layer.objects.active = obj
        obj.select_set(True)
        bpy.ops.object.mode_set(mode='EDIT')
        bpy.ops.mesh.select_all(action='SELECT')
        bpy.ops.mesh.normals_make_consistent(inside=False)
        bpy.ops.object.mode_set(mode='OBJECT')
        for c in palette:
            obj.data.materials.append(colour_material(c))
        return obj


_materials = {}


def colour_material(c):
    """A plain material of colour c, shared by every mesh of the file."""
    key = tuple(round(x, 4) for x in c)
    if key in _materials:
        return _materials[key]
    m = bpy.data.materials.new("c%02x%02x%02x" % tuple(int(round(x * 255)) for x in c))
    m.use_nodes = True
    bsdf = m.node_tree.nodes.get("Principled BSDF")
    bsdf.inputs["Base Color"].default_value = (c[0], c[1], c[2], 1.0)
    bsdf.inputs["Roughness"].default_value = 0.9
    _materials[key] = m
    return m


def rgb(hexstr):
    h = hexstr.lstrip('#')
    srgb = [int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4)]
    # Blender stores linear colours; the game reads the file's values as
    # they come, so keep the intended (sRGB) numbers after export.
    return tuple(c for c in srgb)


# --- [rig] -------------------------------------------------------------------


def make_armature(name, bones):
    """bones: list of (name, head, tail, parent)."""
    arm = bpy.data.armatures.new(name + "_rig")
    obj = bpy.data.objects.new(name + "_rig", arm)
    bpy.context.scene.collection.objects.link(obj)
    bpy.context.view_layer.objects.active = obj
    obj.select_set(True)
    bpy.ops.object.mode_set(mode='EDIT')
    for bname, head, tail, parent in bones:
        eb = arm.edit_bones.new(bname)
        eb.head = Vector(head)
        eb.tail = Vector(tail)
        eb.roll = 0.0
        if parent:
            eb.parent = arm.edit_bones[parent]
            eb.use_connect = False
    bpy.ops.object.mode_set(mode='OBJECT')
    return obj


def skin(mesh_obj, rig, parts):
    for bname in set(parts.bones):
        g = mesh_obj.vertex_groups.new(name=bname)
        idx = [i for i, b in enumerate(parts.bones) if b == bname]
        g.add(idx, 1.0, 'REPLACE')
    mesh_obj.parent = rig
    mod = mesh_obj.modifiers.new("Armature", 'ARMATURE')
    mod.object = rig


# --- [clips] -----------------------------------------------------------------


class Clip:
    """A looping or one-shot action keyed at whole frames.

    A pose is {bone: (euler_xyz_degrees_in_armature_axes, offset_in_armature_axes)}:
    rotations about the armature's own x (pitch: positive tips a bone that
    points forward nose-down, and swings a hanging leg's foot back), y (roll)
    and z (yaw) axes, through the bone's head.
    """

    def __init__(self, name, frames, pose_at, loop=True, step=1):
        self.name, self.frames, self.pose_at, self.loop = name, frames, pose_at, loop
        self.step = step  # frames between keys: slow clips need fewer


def bake(rig, clip):
    action = bpy.data.actions.new(clip.name)
    rig.animation_data_create()
    rig.animation_data.action = action
    bones = rig.pose.bones
    for pb in bones:
        pb.rotation_mode = 'QUATERNION'
    keys = sorted(set(list(range(0, clip.frames, clip.step)) + [clip.frames]))
    for f in keys:
        t = f / clip.frames  # phase 0..1; a loop's last key equals its first
        pose = clip.pose_at(t)
        for pb in bones:
            rest = pb.bone.matrix_local.to_3x3()
            rot_deg, off = pose.get(pb.name, ((0, 0, 0), (0, 0, 0)))
            r = (Matrix.Rotation(math.radians(rot_deg[2]), 3, 'Z') @
                 Matrix.Rotation(math.radians(rot_deg[1]), 3, 'Y') @
                 Matrix.Rotation(math.radians(rot_deg[0]), 3, 'X'))
            local = rest.inverted() @ r @ rest
            pb.rotation_quaternion = local.to_quaternion()
            pb.location = rest.inverted() @ Vector(off)
            pb.keyframe_insert("rotation_quaternion", frame=f)
            pb.keyframe_insert("location", frame=f)
    for fc in action.fcurves:
        for k in fc.keyframe_points:
            k.interpolation = 'LINEAR'
    track = rig.animation_data.nla_tracks.new()
    track.name = clip.name
    strip = track.strips.new(clip.name, 0, action)
    strip.name = clip.name
    rig.animation_data.action = None
    return action


# --- [species] ---------------------------------------------------------------

# Speeds in metres per second, as the species table gives them; walk and run
# clips are timed so a foot in contact with the ground moves back at exactly
# the body's speed (playback is never sped up or slowed down).
SPECIES = {
    'deer': dict(walk=1.2, run=6.5, leg=0.82, body=(0.42, 1.25, 0.5), neck=0.55, neck_up=55,
                 head=(0.15, 0.32, 0.16), coat='#8f5e38', under='#e4d2b0', dark='#2a1f16',
                 tail=0.12, ears=0.12, antlers='deer', gallop=True),
    'elk': dict(walk=1.3, run=7.0, leg=1.05, body=(0.55, 1.7, 0.68), neck=0.7, neck_up=48,
                head=(0.19, 0.45, 0.2), coat='#a07a52', under='#d8c09a', dark='#3a2616',
                mane='#4a3220', tail=0.1, ears=0.14, antlers='elk', gallop=True),
    'hare': dict(walk=1.0, run=9.0, leg=0.16, body=(0.16, 0.36, 0.2), neck=0.06, neck_up=60,
                 head=(0.07, 0.11, 0.075), coat='#98846a', under='#eee6da', dark='#2b2520',
                 tail=0.05, ears=0.16, hare=True, gallop=True),
    'wolf': dict(walk=1.6, run=7.5, leg=0.5, body=(0.32, 1.0, 0.36), neck=0.25, neck_up=30,
                 head=(0.12, 0.3, 0.12), coat='#8a8a8e', under='#dcdad4', dark='#2a2a2e',
                 tail=0.5, ears=0.1, wolf=True, gallop=True),
    'boar': dict(walk=1.1, run=6.0, leg=0.32, body=(0.5, 1.1, 0.55), neck=0.12, neck_up=5,
                 head=(0.17, 0.36, 0.18), coat='#45352a', under='#5a4a3e', dark='#1c1410',
                 tail=0.16, ears=0.07, boar=True, gallop=True),
    'bear': dict(walk=1.2, run=7.0, leg=0.6, body=(0.8, 1.7, 0.85), neck=0.3, neck_up=15,
                 head=(0.25, 0.42, 0.25), coat='#6a4426', under='#8a5e3a', dark='#1c120b',
                 tail=0.08, ears=0.09, bear=True, gallop=True),
}


def gait_timing(speed, leg, swing_deg, stance_share):
    """Frames of one cycle and the thigh's swing (degrees either way) that
    carry the body `speed` m/s: a foot on the ground sweeps 2 leg sin(swing)
    in stance_share of the cycle."""
    reach = 2 * leg * math.sin(math.radians(swing_deg))
    seconds = reach / (speed * stance_share)
    frames = max(4, round(seconds * FPS))
    # Whole frames: set the swing again to match the rounded length.
    s = speed * stance_share * frames / FPS / (2 * leg)
    return frames, math.degrees(math.asin(min(s, 0.95)))


def build_species(key, p):
    parts = Parts()
    bw, bl, bh = p['body']
    leg = p['leg']
    hip_z = leg + bh * 0.3
    back_y, front_y = bl * 0.42, -bl * 0.42
    coat, under, dark = rgb(p['coat']), rgb(p['under']), rgb(p['dark'])
    hare = p.get('hare', False)
    bear = p.get('bear', False)
    # Shoulder higher than hips for deer, elk and bear; lower for hare at rest.
    shoulder_z = hip_z + (0.08 * leg if not hare else -0.02)
    if bear:
        shoulder_z = hip_z + 0.12
    leg_x = bw * 0.32
    front_leg = shoulder_z - bh * 0.3
    back_leg = hip_z - bh * 0.3
    if hare:
        back_leg = hip_z - bh * 0.25
    neck_base = Vector((0, front_y - bl * 0.05, shoulder_z + bh * 0.15))
    na = math.radians(p['neck_up'])
    neck_top = neck_base + Vector((0, -math.cos(na) * p['neck'], math.sin(na) * p['neck']))
    hl = p['head'][1]
    head_tip = neck_top + Vector((0, -hl, -hl * 0.25))

    bones = [
        ('root', (0, 0, 0), (0, -0.2, 0), None),
        ('hips', (0, back_y, hip_z), (0, back_y * 0.3, hip_z), 'root'),
        ('spine', (0, back_y * 0.3, hip_z), (0, front_y * 0.3, (hip_z + shoulder_z) / 2), 'hips'),
        ('chest', (0, front_y * 0.3, (hip_z + shoulder_z) / 2), (0, front_y, shoulder_z), 'spine'),
        ('neck', tuple(neck_base), tuple(neck_top), 'chest'),
        ('head', tuple(neck_top), tuple(head_tip), 'neck'),
        ('tail', (0, back_y + bl * 0.08, hip_z + bh * 0.2),
         (0, back_y + bl * 0.08 + max(p['tail'], 0.05), hip_z + bh * 0.1), 'hips'),
    ]
    for side, x in (('l', leg_x), ('r', -leg_x)):
        for end, y, top, parent in (('f', front_y + bl * 0.1, front_leg, 'chest'),
                                    ('b', back_y - bl * 0.08, back_leg, 'hips')):
            n = 'leg_' + end + side
            knee = top * 0.5
            bones.append((n, (x, y, top), (x, y, knee), parent))
            bones.append((n + '_lower', (x, y, knee), (x, y, 0.0), n))
    rig = make_armature(key, bones)

    # Trunk: hindquarters, belly and chest as three overlapping blobs.
    if hare:  # one egg, big at the haunches
        parts.blob((0, back_y * 0.45, hip_z + 0.03), (bw * 0.58, bl * 0.36, bh * 0.58), coat, 'hips')
        parts.blob((0, front_y * 0.35, shoulder_z), (bw * 0.42, bl * 0.3, bh * 0.42), coat, 'chest')
    else:
        parts.blob((0, back_y * 0.55, hip_z + 0.02), (bw * 0.5, bl * 0.3, bh * 0.5), coat, 'hips')
        parts.blob((0, 0, (hip_z + shoulder_z) / 2), (bw * 0.48, bl * 0.32, bh * 0.47), coat, 'spine')
        parts.blob((0, front_y * 0.55, shoulder_z), (bw * 0.5, bl * 0.3, bh * 0.52), coat, 'chest')
    parts.blob((0, 0, (hip_z + shoulder_z) / 2 - bh * 0.25), (bw * 0.38, bl * 0.3, bh * 0.22),
               under, 'spine')
    if bear:  # the shoulder hump
        parts.blob((0, front_y * 0.45, shoulder_z + bh * 0.32), (bw * 0.38, bl * 0.2, bh * 0.25),
                   coat, 'chest')
    if p.get('boar'):  # the bristly ridge
        parts.tube((0, back_y * 0.5, hip_z + bh * 0.45), (0, front_y * 0.6, shoulder_z + bh * 0.55),
                   0.05, 0.08, dark, 'chest', sides=4, squash=1.8)
    if 'mane' in p:  # the elk's dark neck and mane
        parts.tube(tuple(neck_base), tuple(neck_top), bw * 0.36, bw * 0.24, rgb(p['mane']), 'neck',
                   sides=7)
        parts.blob((0, front_y * 0.9, shoulder_z + bh * 0.05), (bw * 0.42, bl * 0.16, bh * 0.5),
                   rgb(p['mane']), 'chest')
    elif p.get('wolf'):  # the ruff
        parts.blob(tuple(neck_base + Vector((0, 0.05, -0.02))), (bw * 0.55, 0.2, bh * 0.55), under,
                   'neck')
        parts.tube(tuple(neck_base), tuple(neck_top), bw * 0.35, bw * 0.3, coat, 'neck', sides=6)
    else:
        parts.tube(tuple(neck_base), tuple(neck_top), bw * 0.3, bw * 0.22, coat, 'neck', sides=6)

    # Head along the head bone, snout narrowing.
    hw, _, hh = p['head']
    hc = (neck_top + head_tip) / 2
    parts.blob(tuple(hc), (hw, hl * 0.55, hh), coat, 'head', segs=8, rings=5, squeeze_front=0.45)
    nose = head_tip + Vector((0, 0.0, 0.0))
    if hare:  # a small pink nose, not a muzzle
        parts.blob(tuple(nose), (hw * 0.25, hl * 0.08, hh * 0.22), rgb('#c89a90'), 'head', 5, 3)
    else:
        parts.blob(tuple(nose), (hw * 0.45, hl * 0.1, hh * 0.4), dark, 'head', segs=6, rings=4)
    for sx in (1, -1):  # eyes
        parts.blob((sx * hw * 0.75, hc.y - hl * 0.05, hc.z + hh * 0.35), (0.018 * (hw / 0.15) + 0.005,) * 3,
                   dark, 'head', segs=5, rings=3)
    # Ears.
    er = p['ears']
    for sx in (1, -1):
        base = neck_top + Vector((sx * hw * 0.6, 0.02, hh * 0.6))
        if hare:
            tip = base + Vector((sx * 0.025, 0.07, er * 0.9))
            parts.tube(tuple(base), tuple(tip), 0.016, 0.013, coat, 'head', sides=5, squash=0.5)
            parts.cone(tuple(tip), tuple(tip + Vector((0, 0.012, 0.025))), 0.013, dark, 'head', 5)
        elif bear:
            parts.blob(tuple(base + Vector((0, 0, er * 0.3))), (er * 0.5, er * 0.3, er * 0.5), coat,
                       'head', 5, 3)
        else:
            tip = base + Vector((sx * er * 0.5, er * 0.3, er))
            parts.cone(tuple(base), tuple(tip), er * 0.35, coat if not p.get('wolf') else dark,
                       'head', 4)
    # Antlers: the deer's forked, the elk's broad and branched.
    kind = p.get('antlers')
    if kind:
        bone_col = rgb('#d9ccb0') if kind == 'deer' else rgb('#cdbb98')
        scale = 0.8 if kind == 'deer' else 1.3
        for sx in (1, -1):
            base = neck_top + Vector((sx * hw * 0.45, -0.02, hh * 0.8))
            beam = [base]
            # Out to the side and back first, then curving up and forward.
            d = Vector((sx * 0.17, 0.08, 0.15)) * scale
            for i in range(3):
                beam.append(beam[-1] + d)
                d = Vector((d.x * 0.55, d.y - 0.1 * scale, d.z * 1.05))
            for i in range(3):
                parts.tube(tuple(beam[i]), tuple(beam[i + 1]), 0.025 * scale * (1 - i * 0.2),
                           0.02 * scale * (1 - i * 0.2), bone_col, 'head', sides=4)
                tine_tip = beam[i + 1] + Vector((sx * 0.02, -0.12 * scale, 0.12 * scale))
                parts.tube(tuple(beam[i + 1]), tuple(tine_tip), 0.016 * scale, 0.008 * scale,
                           bone_col, 'head', sides=4)
            if kind == 'elk':  # the broad, swept-back crown
                parts.tube(tuple(beam[3]), tuple(beam[3] + Vector((sx * 0.08, 0.18, 0.1))), 0.02,
                           0.01, bone_col, 'head', sides=4)
                parts.tube(tuple(beam[1]), tuple(beam[1] + Vector((sx * 0.05, -0.25, 0.0))),
                           0.022, 0.01, bone_col, 'head', sides=4)
    if p.get('boar'):  # tusks curving up from the snout
        for sx in (1, -1):
            a = head_tip + Vector((sx * hw * 0.45, hl * 0.12, -hh * 0.2))
            parts.tube(tuple(a), tuple(a + Vector((sx * 0.04, -0.04, 0.08))), 0.018, 0.006,
                       rgb('#f2ecd8'), 'head', sides=4)
    if p.get('wolf') or bear:  # a dark muzzle line and a paler jaw
        parts.blob(tuple(head_tip + Vector((0, hl * 0.2, -hh * 0.4))), (hw * 0.55, hl * 0.3, hh * 0.3),
                   under if p.get('wolf') else dark, 'head', 6, 4)

    # Tail.
    tb = Vector((0, back_y + bl * 0.08, hip_z + bh * 0.2))
    if p.get('wolf'):  # long and bushy, hanging
        tip = tb + Vector((0, 0.35, -0.32))
        parts.tube(tuple(tb), tuple(tip), 0.05, 0.09, coat, 'tail', sides=6)
        parts.cone(tuple(tip), tuple(tip + Vector((0, 0.1, -0.12))), 0.09, dark, 'tail', 6)
    elif hare:
        parts.blob(tuple(tb + Vector((0, 0.02, 0))), (0.04, 0.035, 0.04), under, 'tail', 6, 4)
    elif p.get('boar'):
        parts.tube(tuple(tb), tuple(tb + Vector((0, 0.06, -0.15))), 0.015, 0.01, dark, 'tail', 4)
    elif bear:
        parts.blob(tuple(tb), (0.06, 0.05, 0.05), coat, 'tail', 5, 3)
    else:  # deer and elk: a short tail over a pale rump
        parts.blob(tuple(tb + Vector((0, 0.02, -0.03))), (0.05, 0.04, p['tail']), under, 'tail', 6, 4)
        parts.blob((0, back_y + bl * 0.02, hip_z), (bw * 0.34, bl * 0.06, bh * 0.34), under, 'hips',
                   6, 4)

    # Legs: a thigh, a shin and a hoof or paw each.
    hoof = dark
    for side, x in (('l', leg_x), ('r', -leg_x)):
        for end, y, top in (('f', front_y + bl * 0.1, front_leg), ('b', back_y - bl * 0.08, back_leg)):
            n = 'leg_' + end + side
            knee = top * 0.5
            thick = {'deer': 0.06, 'elk': 0.08, 'hare': 0.035, 'wolf': 0.05, 'boar': 0.07,
                     'bear': 0.15}[key]
            if hare and end == 'b':  # the big hind feet
                parts.tube((x, y, top + 0.04), (x, y + 0.03, knee), thick * 1.8, thick * 1.1, coat,
                           n, sides=5)
                parts.tube((x, y + 0.03, knee), (x, y - 0.01, 0.02), thick * 0.9, thick * 0.8, coat,
                           n + '_lower', sides=5)
                parts.box((x, y - 0.05, 0.015), (thick * 1.6, 0.12, 0.03), under, n + '_lower')
                continue
            upper = thick * (1.9 if end == 'b' else 1.5)
            parts.tube((x, y, top + bh * 0.1), (x, y, knee), upper, thick, coat, n, sides=6)
            parts.tube((x, y, knee), (x, y, leg * 0.1), thick, thick * 0.8, coat, n + '_lower',
                       sides=5)
            foot = leg * 0.1
            if bear or p.get('wolf'):
                parts.box((x, y - thick * 0.4, foot * 0.5), (thick * 2.0, thick * 2.6, foot), hoof,
                          n + '_lower')
            else:
                parts.tube((x, y, foot), (x, y - 0.01, 0.0), thick * 0.85, thick * 0.9, hoof,
                           n + '_lower', sides=5)

    body = parts.make_object(key)
    skin(body, rig, parts)
    make_clips(key, p, rig, hip_z, leg, bw, bh)
    return rig


def make_clips(key, p, rig, hip_z, leg, bw, bh):
    sin, cos, tau = math.sin, math.cos, 2 * math.pi
    legs = ['leg_fl', 'leg_fr', 'leg_bl', 'leg_br']

    def leg_pose(pose, name, swing, lift):
        # Thigh swings (positive = foot forward), the shin folds back as the
        # foot lifts.
        pose[name] = ((-swing, 0, 0), (0, 0, 0))
        pose[name + '_lower'] = ((lift, 0, 0), (0, 0, 0))

    def idle(t):
        pose = {}
        pose['hips'] = ((0, 0, 0), (0, 0, 0.006 * sin(tau * 2 * t)))
        pose['neck'] = ((0, 0, 14 * sin(tau * t)), (0, 0, 0))
        pose['head'] = ((4 * sin(tau * 2 * t), 0, 6 * sin(tau * t + 1)), (0, 0, 0))
        pose['tail'] = ((0, 0, 18 * sin(tau * 3 * t)), (0, 0, 0))
        return pose

    def graze(t):
        pose = {}
        # Head down to the grass, a few bites, then up to look round.
        down = min(1.0, 4 * t) if t < 0.75 else max(0.0, 1 - 4 * (t - 0.75))
        neck_down = {'hare': 35, 'boar': 30, 'bear': 45, 'wolf': 60}.get(key, 82)
        pose['neck'] = ((neck_down * down, 0, 0), (0, 0, 0))
        pose['head'] = ((30 * down + 6 * down * sin(tau * 6 * t), 0, 0), (0, 0, 0))
        pose['chest'] = ((6 * down, 0, 0), (0, 0, -0.04 * leg * down))
        pose['tail'] = ((0, 0, 15 * sin(tau * 2 * t)), (0, 0, 0))
        for n in ('leg_fl', 'leg_fr'):
            leg_pose(pose, n, -4 * down, 8 * down)
        return pose

    stance_walk = 0.6
    walk_frames, walk_swing = gait_timing(p['walk'], leg, 22, stance_walk)
    # A gallop keeps each foot down for a short share of the stride (a
    # hare's least: most of its bound is in the air).
    stance_run = 0.15 if key == 'hare' else 0.3
    run_frames, run_swing = gait_timing(p['run'], leg, 42, stance_run)

    def walk(t):
        pose = {}
        # Diagonal pairs; each leg sweeps back on the ground for 60% of the
        # cycle (straight line in the swing) and forward in the air for 40%.
        offsets = {'leg_fl': 0.0, 'leg_br': 0.0, 'leg_fr': 0.5, 'leg_bl': 0.5}
        if key == 'hare':  # a hare hops even slowly: pairs together
            offsets = {'leg_fl': 0.0, 'leg_fr': 0.05, 'leg_bl': 0.5, 'leg_br': 0.55}
        for n in legs:
            ph = (t + offsets[n]) % 1.0
            if ph < stance_walk:
                s = 1 - 2 * ph / stance_walk  # +1 front .. -1 back
                lift = 0
            else:
                q = (ph - stance_walk) / (1 - stance_walk)
                s = -cos(math.pi * q)
                lift = 40 * sin(math.pi * q)
            leg_pose(pose, n, walk_swing * s, lift if n.startswith('leg_f') else -lift * 0.8)
        pose['hips'] = ((0, 2 * sin(tau * t), 0), (0, 0, 0.012 * leg * cos(tau * 2 * t)))
        pose['neck'] = ((3 * sin(tau * 2 * t), 0, 0), (0, 0, 0))
        pose['tail'] = ((0, 0, 10 * sin(tau * t)), (0, 0, 0))
        return pose

    def run(t):
        pose = {}
        # A gallop: front pair then hind pair, a little apart within each.
        offsets = {'leg_fl': 0.0, 'leg_fr': 0.1, 'leg_bl': 0.5, 'leg_br': 0.6}
        stance = stance_run
        for n in legs:
            ph = (t + offsets[n]) % 1.0
            if ph < stance:
                s = 1 - 2 * ph / stance
                lift = 0
            else:
                q = (ph - stance) / (1 - stance)
                s = -cos(math.pi * q)
                lift = 70 * sin(math.pi * q)
            leg_pose(pose, n, run_swing * s, lift if n.startswith('leg_f') else -lift * 0.8)
        # The back flexes with the stride and the body rises between beats.
        pose['hips'] = ((6 * sin(tau * t), 0, 0), (0, 0, 0.05 * leg * (0.5 + 0.5 * sin(tau * t))))
        pose['spine'] = ((-5 * sin(tau * t), 0, 0), (0, 0, 0))
        pose['neck'] = ((12 + 6 * sin(tau * t + 1), 0, 0), (0, 0, 0))
        pose['tail'] = ((10 + 8 * sin(tau * t), 0, 0), (0, 0, 0))
        return pose

    def attack(t):
        pose = {}
        k = sin(math.pi * t)
        if key == 'bear':  # rears up and swipes down
            pose['hips'] = ((-40 * k, 0, 0), (0, 0, 0.1 * k))
            pose['leg_bl'] = ((40 * k, 0, 0), (0, 0, 0))
            pose['leg_br'] = ((40 * k, 0, 0), (0, 0, 0))
            pose['leg_fl'] = ((-60 * k * sin(math.pi * min(1, t * 1.5)), 0, 0), (0, 0, 0))
            pose['leg_fr'] = ((-75 * k, 0, 0), (0, 0, 0))
            pose['neck'] = ((25 * k, 0, 0), (0, 0, 0))
            pose['head'] = ((10 * k, 0, 0), (0, 0, 0))
        elif key in ('deer', 'elk', 'boar'):  # head down and a forward butt
            pose['neck'] = ((50 * k, 0, 0), (0, 0, 0))
            pose['head'] = ((25 * k - (35 * k if key == 'boar' and t > 0.5 else 0), 0, 0),
                            (0, 0, 0))
            pose['hips'] = ((5 * k, 0, 0), (0, -0.15 * leg * k, -0.03 * leg * k))
            leg_pose(pose, 'leg_fl', -15 * k, 0)
            leg_pose(pose, 'leg_fr', -15 * k, 0)
            leg_pose(pose, 'leg_bl', -20 * k, 0)
            leg_pose(pose, 'leg_br', -20 * k, 0)
        else:  # wolf and hare: a lunge, front paws up, head forward to bite
            pose['hips'] = ((-14 * k, 0, 0), (0, -0.25 * leg * k, 0.04 * leg * k))
            pose['neck'] = ((10 * k, 0, 0), (0, 0, 0))
            pose['head'] = ((10 * k * sin(tau * 2 * t), 0, 0), (0, 0, 0))
            leg_pose(pose, 'leg_fl', 45 * k, 30 * k)
            leg_pose(pose, 'leg_fr', 40 * k, 30 * k)
            leg_pose(pose, 'leg_bl', -25 * k, 0)
            leg_pose(pose, 'leg_br', -25 * k, 0)
        return pose

    def dead(t):
        e = min(1.0, t * 1.25)
        e = e * e * (3 - 2 * e)
        pose = {}
        # Falls onto its left flank and stays: the trunk rolls about its own
        # long axis and comes down to lie on the ground.
        drop = hip_z - bw * 0.45
        pose['hips'] = ((0, -88 * e, 0), (0, 0, -drop * e))
        pose['neck'] = ((-15 * e, 0, 20 * e), (0, 0, 0))
        pose['head'] = ((-10 * e, 0, 0), (0, 0, 0))
        for i, n in enumerate(legs):
            leg_pose(pose, n, (15 if i % 2 == 0 else -10) * e, 15 * e)
        pose['tail'] = ((-20 * e, 0, 0), (0, 0, 0))
        return pose

    def flinch(t):
        k = sin(math.pi * t) * (1 - t)
        pose = {}
        pose['hips'] = ((0, 6 * k, 0), (0, 0.04 * leg * k, 0.02 * leg * k))
        pose['chest'] = ((6 * k, 8 * k, 0), (0, 0, 0))
        pose['neck'] = ((-25 * k, 0, 10 * k), (0, 0, 0))
        pose['head'] = ((-10 * k, 0, 0), (0, 0, 0))
        pose['tail'] = ((30 * k, 0, 0), (0, 0, 0))
        return pose

    for clip in (Clip('Idle', 90, idle, step=5), Clip('Graze', 150, graze, step=5),
                 Clip('Walk', walk_frames, walk), Clip('Run', run_frames, run),
                 Clip('Attack', 21, attack, loop=False), Clip('Dead', 30, dead, loop=False),
                 Clip('Flinch', 10, flinch, loop=False)):
        bake(rig, clip)
    print('%s: walk %d frames (%.2f s, swing %.1f deg), run %d frames (%.2f s, swing %.1f deg)' %
          (key, walk_frames, walk_frames / FPS, walk_swing, run_frames, run_frames / FPS, run_swing))


# --- [props] -----------------------------------------------------------------

STEEL, DARK, WOOD, PALE = rgb('#3a3c40'), rgb('#1e1f22'), rgb('#6b4528'), rgb('#8d8f92')
POLYMER = rgb('#2b2d2a')


def weapon(name):
    """Weapons lie along -y (forward), the grip's top at the origin, the
    sight line 0.05 m above it."""
    p = Parts()
    n = 'w'
    if name == 'pistol':
        p.box((0, -0.07, 0.035), (0.03, 0.2, 0.035), STEEL, n)
        p.box((0, 0.0, -0.05), (0.028, 0.045, 0.12), DARK, n, rot=Matrix.Rotation(0.25, 3, 'X'))
        p.tube((0, -0.17, 0.04), (0, -0.185, 0.04), 0.007, 0.007, DARK, n, sides=6)
        p.box((0, -0.03, -0.015), (0.01, 0.05, 0.008), DARK, n)  # trigger guard
    elif name == 'knife':
        p.box((0, 0.0, 0.0), (0.028, 0.12, 0.03), WOOD, n)
        p.box((0, -0.065, 0.0), (0.06, 0.012, 0.02), STEEL, n)
        pts_len = 0.2
        p.box((0, -0.07 - pts_len / 2, 0.003), (0.004, pts_len, 0.032), PALE, n)
        p.cone((0, -0.07 - pts_len, 0.003), (0, -0.07 - pts_len - 0.04, 0.012), 0.012, PALE, n, 4)
    elif name == 'mp5':
        p.box((0, -0.1, 0.03), (0.05, 0.32, 0.07), DARK, n)
        p.tube((0, -0.26, 0.04), (0, -0.36, 0.04), 0.018, 0.018, DARK, n, sides=8)
        p.box((0, -0.12, -0.07), (0.03, 0.035, 0.16), STEEL, n,
              rot=Matrix.Rotation(-0.2, 3, 'X'))  # the curved magazine
        p.box((0, 0.0, -0.05), (0.03, 0.045, 0.1), POLYMER, n, rot=Matrix.Rotation(0.3, 3, 'X'))
        p.box((0, 0.14, 0.03), (0.02, 0.22, 0.02), STEEL, n)  # wire stock
        p.box((0, 0.25, 0.0), (0.03, 0.02, 0.08), STEEL, n)
        p.box((0, -0.2, 0.075), (0.01, 0.03, 0.03), DARK, n)
    elif name in ('pump_shotgun', 'double_shotgun'):
        double = name == 'double_shotgun'
        length = 0.62 if double else 0.66
        if double:
            for x in (-0.012, 0.012):
                p.tube((x, -0.05, 0.035), (x, -0.05 - length, 0.035), 0.013, 0.013, STEEL, n, 8)
            p.box((0, -0.2, 0.015), (0.045, 0.22, 0.035), WOOD, n)
        else:
            p.tube((0, -0.05, 0.04), (0, -0.05 - length, 0.04), 0.013, 0.013, STEEL, n, 8)
            p.tube((0, -0.05, 0.015), (0, -0.05 - length * 0.85, 0.015), 0.011, 0.011, DARK, n, 8)
            p.box((0, -0.35, 0.015), (0.05, 0.16, 0.045), WOOD, n)  # the pump
        p.box((0, 0.0, 0.025), (0.045, 0.14, 0.06), STEEL, n)  # receiver
        p.box((0, 0.07, -0.03), (0.035, 0.08, 0.08), WOOD, n, rot=Matrix.Rotation(0.5, 3, 'X'))
        p.box((0, 0.24, -0.04), (0.04, 0.3, 0.07), WOOD, n, rot=Matrix.Rotation(0.15, 3, 'X'))
    elif name in ('ak47', 'm4'):
        ak = name == 'ak47'
        body = DARK if not ak else STEEL
        p.box((0, -0.02, 0.03), (0.05, 0.3, 0.07), body, n)
        p.tube((0, -0.17, 0.045), (0, -0.55, 0.045), 0.01, 0.01, DARK, n, 8)
        if ak:
            p.box((0, -0.25, 0.035), (0.05, 0.2, 0.05), WOOD, n)  # handguard
            p.tube((0, -0.13, 0.075), (0, -0.4, 0.075), 0.01, 0.01, STEEL, n, 6)  # gas tube
            for i in range(3):  # the banana magazine
                a = -0.35 - i * 0.2
                p.box((0, -0.07 - i * 0.035, -0.04 - i * 0.06), (0.03, 0.05, 0.075), STEEL, n,
                      rot=Matrix.Rotation(a, 3, 'X'))
            p.box((0, 0.24, -0.01), (0.04, 0.3, 0.07), WOOD, n, rot=Matrix.Rotation(0.12, 3, 'X'))
            p.box((0, 0.06, -0.05), (0.03, 0.04, 0.1), WOOD, n, rot=Matrix.Rotation(0.35, 3, 'X'))
            p.box((0, -0.5, 0.08), (0.006, 0.01, 0.03), STEEL, n)
        else:
            p.box((0, -0.25, 0.04), (0.055, 0.22, 0.055), POLYMER, n)  # rail handguard
            p.box((0, -0.06, 0.095), (0.02, 0.16, 0.02), DARK, n)  # the carry rail
            p.box((0, -0.55, 0.09), (0.01, 0.02, 0.05), DARK, n)  # front sight post
            p.box((0, -0.06, -0.06), (0.03, 0.05, 0.13), DARK, n, rot=Matrix.Rotation(-0.12, 3, 'X'))
            p.box((0, 0.06, -0.05), (0.03, 0.04, 0.1), POLYMER, n, rot=Matrix.Rotation(0.35, 3, 'X'))
            p.box((0, 0.24, 0.01), (0.045, 0.22, 0.075), POLYMER, n)  # collapsible stock
            p.tube((0, 0.1, 0.04), (0, 0.14, 0.04), 0.012, 0.012, DARK, n, 6)
    elif name in ('hunting_rifle', 'sniper'):
        sniper = name == 'sniper'
        length = 0.62 if not sniper else 0.72
        p.tube((0, -0.12, 0.04), (0, -0.12 - length, 0.04), 0.011, 0.008, STEEL, n, 8)
        p.box((0, -0.02, 0.035), (0.04, 0.22, 0.045), STEEL, n)
        p.tube((0.03, 0.02, 0.045), (0.06, 0.04, 0.045), 0.006, 0.006, STEEL, n, 6)  # bolt handle
        p.blob((0.065, 0.045, 0.045), (0.012, 0.012, 0.012), STEEL, n, 5, 3)
        stock = WOOD if not sniper else rgb('#4c5a3a')
        p.box((0, -0.25, 0.01), (0.05, 0.45, 0.05), stock, n)  # fore-end
        p.box((0, 0.08, -0.02), (0.04, 0.12, 0.08), stock, n, rot=Matrix.Rotation(0.35, 3, 'X'))
        p.box((0, 0.28, -0.03), (0.045, 0.3, 0.09), stock, n, rot=Matrix.Rotation(0.1, 3, 'X'))
        if sniper:
            p.tube((0, 0.08, 0.11), (0, -0.22, 0.11), 0.022, 0.022, DARK, n, 10)
            p.tube((0, -0.22, 0.11), (0, -0.28, 0.11), 0.022, 0.03, DARK, n, 10)
            p.tube((0, 0.08, 0.11), (0, 0.12, 0.11), 0.025, 0.025, DARK, n, 10)
            p.box((0, -0.07, 0.08), (0.015, 0.03, 0.04), DARK, n)
            for x in (-0.04, 0.04):  # bipod folded under the fore-end
                p.tube((x * 0.4, -0.45, -0.01), (x, -0.35, -0.07), 0.005, 0.005, DARK, n, 4)
        else:
            p.box((0, -0.7, 0.06), (0.006, 0.01, 0.02), STEEL, n)
    return p.make_object('weapon_' + name)


def hands():
    """Both forearms and hands, as they sit round a long gun held at the
    shoulder (the right hand at the grip, the left under the fore-end)."""
    p = Parts()
    skin_col, sleeve, glove = rgb('#d6a27c'), rgb('#3f4a34'), rgb('#2c2a26')
    # Right (game +x, Blender -x): sleeve from behind the shoulder to the wrist.
    p.tube((-0.1, 0.38, -0.16), (-0.03, 0.06, -0.06), 0.05, 0.04, sleeve, 'h', 7)
    p.tube((-0.03, 0.06, -0.06), (-0.01, 0.02, -0.04), 0.035, 0.03, skin_col, 'h', 7)
    p.blob((0.0, -0.0, -0.03), (0.03, 0.045, 0.04), glove, 'h', 6, 4)
    p.tube((0.0, -0.02, -0.005), (0.0, -0.06, 0.0), 0.012, 0.01, glove, 'h', 5)  # finger on trigger
    # Left reaching forward under the barrel.
    p.tube((0.16, 0.2, -0.2), (0.03, -0.22, -0.03), 0.05, 0.04, sleeve, 'h', 7)
    p.tube((0.03, -0.22, -0.03), (0.02, -0.26, -0.02), 0.035, 0.03, skin_col, 'h', 7)
    p.blob((0.01, -0.3, 0.0), (0.035, 0.05, 0.03), glove, 'h', 6, 4)
    return p.make_object('hands')


def tree(kind, lod):
    p = Parts()
    rnd = random.Random({'pine': 7, 'pine_snow': 7, 'birch': 11}.get(kind, 13))
    if kind in ('pine', 'pine_snow'):
        bark, needles, tips = rgb('#5a3e2b'), rgb('#2f5a32'), rgb('#3f6e3a')
        snow, snow2 = rgb('#eef2f7'), rgb('#dde5ef')
        sides = 7 if not lod else 5
        p.tube((0, 0, 0), (0, 0, 2.4), 0.24, 0.17, bark, 't', sides)
        tiers = [(1.7, 1.6, 2.2), (1.35, 2.9, 2.0), (1.0, 4.0, 1.8), (0.6, 5.0, 1.4)]
        if lod:
            tiers = [(1.6, 1.7, 3.2), (0.9, 3.8, 2.6)]
        for i, (r, z, h) in enumerate(tiers):
            col = needles if i % 2 == 0 else tips
            tip = (rnd.uniform(-0.05, 0.05), rnd.uniform(-0.05, 0.05), z + h)
            p.cone((0, 0, z), tip, r, col, 't', sides + (1 if not lod else 0))
            if kind == 'pine_snow':
                # Snow lies on each tier above a green skirt (what the tier
                # above leaves showing is mostly white), a little proud of the
                # needles so it never flickers through them.
                k = 0.2
                p.cone((0, 0, z + h * k), (tip[0], tip[1], tip[2] + 0.06), r * (1.0 - k) + 0.08,
                       snow if i % 2 == 0 else snow2, 't', sides + (1 if not lod else 0))
    elif kind == 'dead_pine':  # a grey snag: bare trunk, broken branches
        wood, dark = rgb('#9a9086'), rgb('#6f665d')  # weathered silver-grey
        sides = 6 if not lod else 4
        p.tube((0, 0, 0), (0.04, -0.03, 6.4), 0.27, 0.04, wood, 't', sides)
        p.tube((0, 0, 0), (0, 0, 0.5), 0.34, 0.27, dark, 't', sides)  # the root flare
        # The far version keeps every branch (its outline is what shows from
        # afar), each a thinner prism.
        branches = 7
        for i in range(branches):
            z = 2.0 + i * (3.6 / branches)
            a = rnd.uniform(0, 2 * math.pi) + i * 2.4
            length = (2.3 - i * (1.5 / branches)) * rnd.uniform(0.8, 1.1)
            end = (math.cos(a) * length, math.sin(a) * length, z + length * rnd.uniform(0.1, 0.45))
            p.tube((0, 0, z), end, 0.07 if not lod else 0.09, 0.02, dark if i % 2 else wood, 't',
                   4 if not lod else 3)
    else:  # birch: a white trunk with dark marks and round light crowns
        bark, mark, leaves, leaves2 = rgb('#e8e4da'), rgb('#2b2a28'), rgb('#7aa63f'), rgb('#98b84a')
        sides = 6 if not lod else 4
        p.tube((0, 0, 0), (0.05, 0.02, 3.2), 0.14, 0.09, bark, 't', sides)
        if not lod:
            for i in range(5):
                z = 0.5 + i * 0.55
                p.box((0, 0, z), (0.3 - i * 0.03, 0.3 - i * 0.03, 0.06), mark, 't',
                      rot=Matrix.Rotation(rnd.uniform(0, 3), 3, 'Z'))
            p.tube((0.03, 0.01, 2.2), (0.6, 0.2, 3.1), 0.05, 0.03, bark, 't', 4)
            p.tube((0.03, 0.01, 2.6), (-0.5, -0.2, 3.4), 0.05, 0.03, bark, 't', 4)
        crowns = [((0.0, 0.0, 4.0), 1.3, leaves), ((0.55, 0.2, 3.3), 0.9, leaves2),
                  ((-0.5, -0.25, 3.5), 0.85, leaves2), ((0.1, 0.0, 4.9), 0.8, leaves)]
        if lod:
            crowns = [((0.0, 0.0, 4.0), 1.45, leaves)]
        for c, r, col in crowns:
            if lod:
                p.blob(c, (r, r, r * 1.2), col, 't', 6, 4)
            else:
                p.rock(c, r, col, 't', seed=int(r * 100), segs=8, rings=5, flat=1.15)
    return p.make_object('tree_%s%s' % (kind, '_lod' if lod else ''))


def rock(name, seed, size):
    p = Parts()
    greys = [rgb('#7d7a74'), rgb('#8c8a84'), rgb('#6a6862')]
    rnd = random.Random(seed)
    p.rock((0, 0, size * 0.35), size, greys[0], 'r', seed, segs=8, rings=5, flat=0.65)
    if seed % 2:
        p.rock((size * 0.7, size * 0.3, size * 0.2), size * 0.5, greys[1], 'r', seed + 1, 6, 4, 0.7)
    # Moss on top.
    p.rock((rnd.uniform(-0.2, 0.2) * size, 0, size * 0.75), size * 0.45, rgb('#5c7040'), 'r',
           seed + 2, 6, 3, 0.3)
    return p.make_object(name)


def bush(name, seed):
    p = Parts()
    rnd = random.Random(seed)
    cols = [rgb('#3d6b30'), rgb('#4d7a36'), rgb('#35602b')]
    for i in range(4 if seed % 2 else 5):
        c = (rnd.uniform(-0.45, 0.45), rnd.uniform(-0.45, 0.45), rnd.uniform(0.35, 0.6))
        p.rock(c, rnd.uniform(0.35, 0.55), cols[i % 3], 'b', seed + i, 6, 4, 0.85)
    if seed % 2 == 0:  # berries
        for i in range(6):
            c = (rnd.uniform(-0.5, 0.5), rnd.uniform(-0.5, 0.5), rnd.uniform(0.5, 0.85))
            p.blob(c, (0.05, 0.05, 0.05), rgb('#a8232a'), 'b', 4, 3)
    return p.make_object(name)


# --- [export] ----------------------------------------------------------------


def clear():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    _materials.clear()
    bpy.context.scene.render.fps = FPS


def export(path, skinned):
    bpy.ops.object.select_all(action='SELECT')
    bpy.ops.export_scene.gltf(
        filepath=path, export_format='GLB', use_selection=True, export_apply=not skinned,
        export_colors=False, export_normals=True, export_texcoords=False, export_materials='EXPORT',
        export_skins=skinned, export_animations=skinned, export_nla_strips=True,
        export_frame_range=False, export_force_sampling=False, export_def_bones=False,
        export_optimize_animation_size=True, export_yup=True, export_extras=False,
        export_cameras=False, export_lights=False)


def main():
    out = sys.argv[sys.argv.index('--') + 1] if '--' in sys.argv else 'data/models'
    os.makedirs(out, exist_ok=True)
    only = sys.argv[sys.argv.index('--') + 2:] if '--' in sys.argv else []

    def wanted(name):
        return not only or name in only

    for key, p in SPECIES.items():
        if not wanted(key):
            continue
        clear()
        build_species(key, p)
        export(os.path.join(out, key + '.glb'), True)
    for name in ('pistol', 'knife', 'mp5', 'pump_shotgun', 'double_shotgun', 'ak47', 'm4',
                 'hunting_rifle', 'sniper'):
        if wanted('weapon_' + name):
            clear()
            weapon(name)
            export(os.path.join(out, 'weapon_%s.glb' % name), False)
    if wanted('hands'):
        clear()
        hands()
        export(os.path.join(out, 'hands.glb'), False)
    for kind in ('pine', 'birch', 'pine_snow', 'dead_pine'):
        for lod in (False, True):
            name = 'tree_%s%s' % (kind, '_lod' if lod else '')
            if wanted(name):
                clear()
                tree(kind, lod)
                export(os.path.join(out, name + '.glb'), False)
    for name, seed, size in (('rock_a', 3, 0.9), ('rock_b', 8, 0.6), ('rock_c', 5, 1.6)):
        if wanted(name):
            clear()
            rock(name, seed, size)
            export(os.path.join(out, name + '.glb'), False)
    for name, seed in (('bush_a', 21), ('bush_b', 34)):
        if wanted(name):
            clear()
            bush(name, seed)
            export(os.path.join(out, name + '.glb'), False)


main()
