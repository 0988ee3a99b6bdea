/*
 * Builds the game's models out of boxes, cylinders, lofts and prisms, with y up and guns, shells
 * and missiles pointing along +z. Each Build function starts an empty MeshBuilder, adds its
 * materials, passes the indices it gets back to the primitives, and returns the finished mesh; the
 * functions share nothing but the constants and small helpers. Parts are not cut to fit one
 * another: many are sunk a little into their neighbour or stand slightly proud of it, so that no
 * gap or pair of coinciding surfaces shows. Dimensions given by named constants are used by name,
 * while the rest are plain numbers in each model's own coordinates.
 */
#include "Models.h"

#include "AssetNames.h"

namespace assets {

namespace {

const Vec3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

// The highlight is grey, with the same strength in all three channels, and no texture is set.
Material Plain(const char* name, float r, float g, float b, float power = 8,
               float specular = 0.1f) {
  Material m;
  m.name = name;
  m.diffuse = {r, g, b, 1};
  m.power = power;
  m.specular = {specular, specular, specular};
  return m;
}

// `shade` is a grey diffuse colour, so materials can use one picture at different brightness, as
// the tower's two kinds of stone do with 1 and 0.62.
Material Textured(const char* name, const char* texture, float shade = 1.0f) {
  Material m = Plain(name, shade, shade, shade);
  m.texture = texture;
  return m;
}

Material Glowing(const char* name, float r, float g, float b) {
  Material m = Plain(name, r, g, b);
  m.emissive = {r * 0.8f, g * 0.8f, b * 0.8f};
  return m;
}

// Scales about the origin and keeps the number and order of the corners, so the result can be the
// top of a Loft whose bottom is the original.
std::vector<Vec2> Scaled(const std::vector<Vec2>& outline, float sx, float sz) {
  std::vector<Vec2> out;
  for (const Vec2& p : outline) out.push_back({p.x * sx, p.y * sz});
  return out;
}

// Takes half the side: Square(14) is 28 wide. The corners come in the same order for any size, so
// two squares can be lofted together.
std::vector<Vec2> Square(float half) {
  return {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
}

// A regular polygon whose first corner lies at angle `phase`. Two rings to be lofted need the same
// number of sides, and the same phase if the loft is not to twist.
std::vector<Vec2> Ring(float radius, int sides, float phase = 0) {
  std::vector<Vec2> out;
  for (int i = 0; i < sides; ++i) {
    float a = phase + 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
    out.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  return out;
}

}  // namespace

MeshBuilder BuildTankBody() {
  MeshBuilder m;
  uint32_t hull = m.AddMaterial(Textured("HullCamo", names::kHullTexture));
  uint32_t track = m.AddMaterial(Textured("Track", names::kTrackTexture));
  uint32_t metal = m.AddMaterial(Plain("DarkMetal", 0.18f, 0.18f, 0.17f, 20, 0.3f));
  uint32_t lamp = m.AddMaterial(Glowing("Headlamp", 1.0f, 0.92f, 0.6f));

  // The named dimensions are met by different parts: the tracks reach halfL at both ends and
  // -halfH below, the hubs and mudguards reach halfW, and the turret ring ends at halfH. The
  // body's origin is the middle of that box.
  const float halfW = kTankWidth / 2, halfL = kTankLength / 2, halfH = kTankHeight / 2;

  // Track runs: sloped at both ends, seen from the side.
  const std::vector<Vec2> trackProfile = {{-4.3f, -halfH}, {4.3f, -halfH}, {halfL, -1.0f},
                                          {5.0f, -0.45f},  {-5.0f, -0.45f}, {-halfL, -1.0f}};
  // With the axes given as z, y, x, the first number of a profile point is the position along the
  // tank, the second the height, and the sweep runs across it.
  m.Prism(trackProfile, kZ, kY, kX, 3.05f, 4.5f, track, 1.6f);
  // The left track lists -4.5 before -3.05, as Prism needs the smaller distance first for its end
  // faces to look outwards.
  m.Prism(trackProfile, kZ, kY, kX, -4.5f, -3.05f, track, 1.6f);
  // Road-wheel hubs on the outer faces of the tracks.
  for (int i = 0; i < 5; ++i) {
    // Five hubs, at z = -3.6, -1.8, 0, 1.8 and 3.6.
    float z = -3.6f + 1.8f * static_cast<float>(i);
    m.Cylinder({4.5f, -1.3f, z}, kX, 0.0f, halfW - 4.5f, 0.55f, 10, metal);
    // The axis is reversed on the left, so the same positive length leads away from the tank on
    // both sides.
    m.Cylinder({-4.5f, -1.3f, z}, -kX, 0.0f, halfW - 4.5f, 0.55f, 10, metal);
  }
  // Mudguards over the tracks.
  m.Box({2.8f, -0.45f, -5.0f}, {halfW, -0.2f, 5.0f}, hull, 6);
  // Mirrored by hand: the outer edge is now the smaller x and has to go into the first corner.
  m.Box({-halfW, -0.45f, -5.0f}, {-2.8f, -0.2f, 5.0f}, hull, 6);
  // Lower hull between the tracks and the upper hull with its sloped glacis.
  m.Box({-3.05f, -1.7f, -4.6f}, {3.05f, -0.2f, 4.6f}, hull, 6);
  // The front edge, from (4.95, -0.2) up to (3.0, 1.2), is the sloping plate. The profile starts
  // at -0.2, level with the tops of the lower hull and the mudguards.
  const std::vector<Vec2> upperProfile = {{-4.8f, -0.2f}, {4.95f, -0.2f}, {3.0f, 1.2f},
                                          {-4.4f, 1.2f}};
  m.Prism(upperProfile, kZ, kY, kX, -3.3f, 3.3f, hull, 6);
  // Turret ring under the turret, and the engine deck behind it.
  m.Cylinder({0, 1.2f, -2.0f}, kY, 0.0f, halfH - 1.2f, 2.2f, 14, metal);
  m.Box({-2.8f, 1.2f, -4.4f}, {2.8f, 1.5f, -3.6f}, hull, 6);
  // Without a texture scale Box fits the whole picture to each face, which makes no difference to
  // an untextured material.
  m.Box({-2.0f, 1.5f, -4.3f}, {2.0f, 1.58f, -3.7f}, metal);
  // Stowage box on the right mudguard.
  m.Box({3.2f, -0.2f, -3.5f}, {4.3f, 0.3f, -1.5f}, hull, 3);
  // Headlamps on the glacis and exhausts at the rear.
  m.Cylinder({2.2f, 0.55f, 3.6f}, kZ, 0.0f, 0.55f, 0.22f, 8, lamp);
  // At this height the sloping plate lies at about z = 3.91. The lamps run from 3.6 to 4.15, so
  // their backs are hidden in the hull and about a quarter of a unit shows along the centre line.
  m.Cylinder({-2.2f, 0.55f, 3.6f}, kZ, 0.0f, 0.55f, 0.22f, 8, lamp);
  // Distances along -z: the pipes run from z = -4.5 back to -5.1.
  m.Cylinder({1.9f, 0.8f, -4.5f}, -kZ, 0.0f, 0.6f, 0.2f, 8, metal);
  m.Cylinder({-1.9f, 0.8f, -4.5f}, -kZ, 0.0f, 0.6f, 0.2f, 8, metal);
  return m;
}

MeshBuilder BuildPlayerTurret() {
  MeshBuilder m;
  uint32_t armour = m.AddMaterial(Textured("TurretGreen", names::kPlayerTurretTexture));
  uint32_t metal = m.AddMaterial(Plain("DarkMetal", 0.18f, 0.18f, 0.17f, 20, 0.3f));
  uint32_t glass = m.AddMaterial(Glowing("Periscope", 0.35f, 0.55f, 0.65f));

  const std::vector<Vec2> outline = {{-2.3f, -3.0f}, {2.3f, -3.0f}, {2.9f, -1.2f},
                                     {2.7f, 1.6f},   {1.4f, 3.3f},  {-1.4f, 3.3f},
                                     {-2.7f, 1.6f},  {-2.9f, -1.2f}};
  // The roof is the same outline drawn in to 82 percent across and 86 percent along, so all the
  // walls lean inwards; the front edge moves from z = 3.3 to about 2.84.
  m.Loft(outline, -0.9f, Scaled(outline, 0.82f, 0.86f), 0.9f, armour, 3);
  m.Box({-1.9f, -0.6f, -3.8f}, {1.9f, 0.7f, -2.9f}, armour, 3);   // rear bustle
  m.Box({-1.05f, -0.55f, 3.0f}, {1.05f, 0.55f, 4.3f}, armour, 2); // gun mantlet
  m.Cylinder({-1.0f, 0.9f, -0.9f}, kY, 0.0f, 0.45f, 0.75f, 10, armour);  // cupola
  // Starts at 1.35, the top of the cupola below it (0.9 + 0.45).
  m.Cylinder({-1.0f, 1.35f, -0.9f}, kY, 0.0f, 0.1f, 0.6f, 10, metal);    // hatch
  m.Box({1.0f, 0.9f, 0.5f}, {1.6f, 1.15f, 0.9f}, metal);
  // The glass is sunk 0.01 into the housing and stands 0.03 in front of it. Flush with the front
  // at z = 0.9, the two surfaces would flicker against each other.
  m.Box({1.1f, 0.95f, 0.89f}, {1.5f, 1.1f, 0.93f}, glass);
  m.Cylinder({1.5f, 0.9f, -2.3f}, kY, 0.0f, 3.0f, 0.05f, 6, metal);  // aerial
  return m;
}

MeshBuilder BuildEnemyTurret() {
  MeshBuilder m;
  uint32_t armour = m.AddMaterial(Textured("TurretRed", names::kEnemyTurretTexture));
  uint32_t metal = m.AddMaterial(Plain("DarkMetal", 0.16f, 0.15f, 0.15f, 20, 0.3f));

  const std::vector<Vec2> outline = {{-2.6f, -3.2f}, {2.6f, -3.2f}, {2.8f, 1.8f},
                                     {1.6f, 3.4f},   {-1.6f, 3.4f}, {-2.8f, 1.8f}};
  // The roof is at 0.8 here, and the gun mount below is placed on that height.
  m.Loft(outline, -0.9f, Scaled(outline, 0.78f, 0.84f), 0.8f, armour, 3);
  m.Box({-1.15f, -0.6f, 2.9f}, {1.15f, 0.6f, 4.2f}, armour, 2);
  // Roof machine gun on its mount.
  m.Box({0.6f, 0.8f, -1.2f}, {1.4f, 1.3f, 0.0f}, metal);
  // The barrel starts at z = 0, the front face of the mount.
  m.Cylinder({1.0f, 1.1f, 0.0f}, kZ, 0.0f, 1.6f, 0.08f, 6, metal);
  // Smoke dischargers on both front corners.
  for (float side : {-1.0f, 1.0f})
    for (int i = 0; i < 2; ++i)
      m.Cylinder({side * (2.35f - 0.3f * static_cast<float>(i)), 0.35f, 1.9f}, {side * 0.3f, 0.4f, 1},
                 0.0f, 0.6f, 0.12f, 6, metal);
  return m;
}

MeshBuilder BuildGun() {
  MeshBuilder m;
  uint32_t metal = m.AddMaterial(Plain("GunMetal", 0.22f, 0.23f, 0.22f, 30, 0.4f));
  uint32_t sleeve = m.AddMaterial(Plain("GunSleeve", 0.3f, 0.33f, 0.24f, 10, 0.2f));
  m.Box({-0.65f, -0.45f, -1.2f}, {0.65f, 0.45f, 0.8f}, sleeve);          // breech at the pivot
  // The barrel begins at the front face of the breech, z = 0.8. The origin is the pivot, so
  // distances along z are distances from it.
  m.Cylinder({0, 0, 0}, kZ, 0.8f, 7.7f, 0.26f, 10, metal);                // barrel
  m.Cylinder({0, 0, 0}, kZ, 3.6f, 4.6f, 0.38f, 10, sleeve);               // fume extractor
  // Ends exactly at kMuzzleDistance, so a change of that constant alters the length of this last
  // piece alone; the constant has to stay beyond 7.7, where the barrel ends.
  m.Cylinder({0, 0, 0}, kZ, 7.7f, kMuzzleDistance, 0.36f, 8, metal);      // muzzle brake
  return m;
}

MeshBuilder BuildMissileMan() {
  MeshBuilder m;
  uint32_t uniform = m.AddMaterial(Plain("Uniform", 0.36f, 0.4f, 0.26f));
  uint32_t boots = m.AddMaterial(Plain("Boots", 0.12f, 0.1f, 0.08f));
  uint32_t skin = m.AddMaterial(Plain("Skin", 0.86f, 0.66f, 0.52f));
  uint32_t helmet = m.AddMaterial(Plain("Helmet", 0.26f, 0.31f, 0.2f, 12, 0.2f));
  uint32_t belt = m.AddMaterial(Plain("Webbing", 0.3f, 0.22f, 0.13f));
  uint32_t goggles = m.AddMaterial(Plain("Goggles", 0.05f, 0.05f, 0.06f, 40, 0.6f));

  for (float side : {-1.0f, 1.0f}) {
    // For the left leg inner is -0.12 and outer -0.62, so the larger comes first; min and max
    // below put them in the order Box expects.
    float inner = side * 0.12f, outer = side * 0.62f;
    m.Box({std::min(inner, outer), 0.25f, -0.25f}, {std::max(inner, outer), 1.5f, 0.25f}, uniform);
    // The boots rise to 0.3 while the legs start at 0.25, so the joint is covered. The soles are
    // at y = 0, which makes the origin the ground between the feet.
    m.Box({std::min(inner, outer), 0.0f, -0.3f}, {std::max(inner, outer), 0.3f, 0.42f}, boots);
  }
  m.Box({-0.68f, 1.4f, -0.3f}, {0.68f, 1.6f, 0.3f}, belt);
  // The chest widens upwards, from a half-width of 0.65 to 0.85. Its lower edge at 1.55 is hidden
  // inside the belt, which reaches 1.6.
  m.Loft({{-0.65f, -0.3f}, {0.65f, -0.3f}, {0.65f, 0.3f}, {-0.65f, 0.3f}}, 1.55f,
         {{-0.85f, -0.36f}, {0.85f, -0.36f}, {0.85f, 0.36f}, {-0.85f, 0.36f}}, 2.45f, uniform, 1);
  m.Box({-1.45f, 2.25f, -0.32f}, {-0.75f, 2.5f, 0.32f}, uniform);  // shoulders
  m.Box({0.75f, 2.25f, -0.32f}, {1.45f, 2.5f, 0.32f}, uniform);
  m.Box({-0.5f, 1.7f, -0.65f}, {0.5f, 2.35f, -0.3f}, belt);         // pack
  // Left arm hanging.
  m.Box({-1.2f, 1.25f, -0.2f}, {-0.82f, 2.3f, 0.2f}, uniform);
  m.Box({-1.18f, 1.05f, -0.15f}, {-0.84f, 1.25f, 0.15f}, skin);
  // Right arm reaching forward to the launcher's grip.
  m.Box({0.85f, 1.75f, -0.2f}, {1.3f, 2.35f, 0.3f}, uniform);
  // Upper arm, forearm and hand meet at x = 1.3 and x = 1.85, each piece set further forward than
  // the last.
  m.Box({1.3f, 2.0f, 0.05f}, {1.85f, 2.3f, 0.65f}, uniform);
  m.Box({1.85f, 1.98f, 0.42f}, {2.15f, 2.28f, 0.75f}, skin);
  // Head, helmet and goggles.
  m.Cylinder({0, 2.45f, 0}, kY, 0.0f, 0.15f, 0.16f, 8, skin);
  m.Sphere({0, 2.85f, 0}, 0.32f, 10, 6, skin);
  // Larger than the head and centred 0.05 higher, so it covers the skull with its top at 3.28
  // against 3.17. The brim below hides the flat underside of the dome.
  m.Sphere({0, 2.9f, 0}, 0.38f, 10, 4, helmet, true);
  m.Cylinder({0, 2.87f, 0}, kY, 0.0f, 0.06f, 0.43f, 10, helmet);
  // Reaches z = 0.33, just in front of the face, whose radius is 0.32.
  m.Box({-0.22f, 2.84f, 0.22f}, {0.22f, 2.95f, 0.33f}, goggles);
  return m;
}

MeshBuilder BuildLauncher() {
  MeshBuilder m;
  uint32_t tube = m.AddMaterial(Plain("LauncherGreen", 0.3f, 0.35f, 0.2f, 10, 0.2f));
  uint32_t metal = m.AddMaterial(Plain("DarkMetal", 0.15f, 0.15f, 0.14f, 20, 0.3f));
  uint32_t band = m.AddMaterial(Plain("WarningBand", 0.75f, 0.12f, 0.08f));
  m.Cylinder({0, 0, 0}, kZ, -1.9f, 2.6f, 0.33f, 12, tube);
  // The flared ends start with the tube's own radius of 0.33, so there is no step at the joints.
  // This one stops at kLauncherMuzzle, which has to lie beyond 2.6.
  m.Cone({0, 0, 0}, kZ, 2.6f, 0.33f, kLauncherMuzzle, 0.45f, 12, metal);
  m.Cone({0, 0, 0}, kZ, -2.3f, 0.45f, -1.9f, 0.33f, 12, metal);
  // Thicker than the tube by 0.015, as a band of equal radius would coincide with its surface.
  m.Cylinder({0, 0, 0}, kZ, 2.0f, 2.25f, 0.345f, 12, band);
  m.Box({-0.08f, -0.75f, -0.2f}, {0.08f, -0.3f, 0.15f}, metal);   // grip
  m.Box({-0.45f, 0.2f, 0.3f}, {-0.3f, 0.5f, 0.8f}, metal);        // sight
  return m;
}

MeshBuilder BuildWall() {
  MeshBuilder m;
  uint32_t stone = m.AddMaterial(Textured("WallStone", names::kStoneTexture));
  uint32_t coping = m.AddMaterial(Textured("WallCoping", names::kStoneTexture, 0.75f));
  const float inner = 315.0f, outer = 322.0f, top = 80.0f;
  // Four runs of wall standing on the terrain's edges, inner faces at +-315.
  m.Box({-outer, 0, inner}, {outer, top, outer}, stone, 16);
  m.Box({-outer, 0, -outer}, {outer, top, -inner}, stone, 16);
  // These two runs stop at the inner faces of the other two, which already fill the corners;
  // overlapping there would lay one top face on another.
  m.Box({inner, 0, -inner}, {outer, top, inner}, stone, 16);
  m.Box({-outer, 0, -inner}, {-inner, top, inner}, stone, 16);
  // Coping along the top, and battlements on it.
  const float c0 = inner - 1.0f, c1 = outer + 1.0f;
  // The coping runs from 314 to 323, overhanging the wall by 1 on both sides, and its corners are
  // divided up in the same way as the wall's.
  m.Box({-c1, top, c0}, {c1, top + 2, c1}, coping, 8);
  m.Box({-c1, top, -c1}, {c1, top + 2, -c0}, coping, 8);
  m.Box({c0, top, -c0}, {c1, top + 2, c0}, coping, 8);
  m.Box({-c1, top, -c0}, {-c0, top + 2, c0}, coping, 8);
  for (int i = 0; i < 32; ++i) {
    // Blocks 8 long with gaps of 12: the first spans -310 to -302 and the last 310 to 318, where
    // it runs into the corner pillar.
    float a = -310.0f + 20.0f * static_cast<float>(i), b = a + 8.0f;
    m.Box({a, top + 2, inner - 0.5f}, {b, top + 8, outer + 0.5f}, coping, 8);
    m.Box({a, top + 2, -outer - 0.5f}, {b, top + 8, -inner + 0.5f}, coping, 8);
    m.Box({inner - 0.5f, top + 2, a}, {outer + 0.5f, top + 8, b}, coping, 8);
    m.Box({-outer - 0.5f, top + 2, a}, {-inner + 0.5f, top + 8, b}, coping, 8);
  }
  // Corner pillars, a little taller than the wall.
  for (float sx : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f}) {
      // Pillars are centred at 321 and 16 wide, from 313 to 329, so they enclose the corners of
      // both wall and coping. Their top at 94 is 6 above the battlements.
      Vec3 centre{sx * (outer - 1.0f), 0, sz * (outer - 1.0f)};
      m.Box({centre.x - 8, 0, centre.z - 8}, {centre.x + 8, top + 14, centre.z + 8}, coping, 8);
    }
  return m;
}

MeshBuilder BuildTower() {
  MeshBuilder m;
  uint32_t stone = m.AddMaterial(Textured("TowerStone", names::kStoneTexture));
  uint32_t dark = m.AddMaterial(Textured("TowerDarkStone", names::kStoneTexture, 0.62f));
  uint32_t window = m.AddMaterial(Plain("Window", 0.04f, 0.04f, 0.05f));
  uint32_t wood = m.AddMaterial(Plain("Door", 0.36f, 0.22f, 0.1f));

  const float base = -55.0f;           // world height -5, below the low ground
  const float floorY = kTowerFloor;    // world height 107: where the missile man stands
  const float half = kTowerHalfWidth;
  m.Box({-15.5f, base, -15.5f}, {15.5f, -44.0f, 15.5f}, dark, 8);
  // The sections are stacked without gaps, each starting at the height where the one below ends:
  // -44, 44, then floorY - 6. The shaft's half-width tapers from 14 to 12 on the way up.
  m.Loft(Square(14.0f), -44.0f, Square(12.0f), 44.0f, stone, 8);
  m.Loft(Square(12.0f), 44.0f, Square(half - 0.5f), floorY - 6.0f, dark, 8);
  // The slab is half a unit wider on each side than the section carrying it, and its top is
  // exactly floorY.
  m.Box({-half, floorY - 6.0f, -half}, {half, floorY, half}, stone, 8);
  // Battlements round the platform, low enough to look over.
  for (int i = 0; i < 4; ++i) {
    // Blocks 4 long with gaps of 5, starting at -15.5, -6.5, 2.5 and 11.5, which is symmetrical
    // about the middle.
    float a = -15.5f + 9.0f * static_cast<float>(i), b = a + 4.0f;
    m.Box({a, floorY, half - 1.2f}, {b, floorY + 1.5f, half}, dark, 4);
    m.Box({a, floorY, -half}, {b, floorY + 1.5f, -half + 1.2f}, dark, 4);
    m.Box({half - 1.2f, floorY, a}, {half, floorY + 1.5f, b}, dark, 4);
    m.Box({-half, floorY, a}, {-half + 1.2f, floorY + 1.5f, b}, dark, 4);
  }
  // Arrow slits on every face and a door at the foot of each.
  auto faceAt = [](float y) { return 14.0f - 2.0f * (y + 44.0f) / 88.0f; };
  // The openings are laid out once for the +z face and turned to the others in quarter turns.
  // faceAt gives the distance of the leaning shaft wall from the centre: 14 at y = -44, 13 at 0,
  // 12 at 44. It has to follow the Loft above if that changes.
  for (int face = 0; face < 4; ++face) {
    Mat3 turn = Mat3::RotationY(static_cast<float>(face) * kPi * 0.5f);
    MeshBuilder part;
    // Copies the materials under the same names, so that Append finds the ones already in `m`
    // instead of adding new ones.
    uint32_t w = part.AddMaterial(m.Materials()[window]);
    uint32_t d = part.AddMaterial(m.Materials()[wood]);
    for (float y : {-18.0f, 12.0f, 30.0f}) {
      // Measured at the middle of the slit. Over its height of 6 the wall shifts by less than 0.07
      // either way from there, so a projection of 0.25 keeps the whole slit in front of the stone.
      float f = faceAt(y + 3.0f);
      part.Box({-1.0f, y, f - 0.6f}, {1.0f, y + 6.0f, f + 0.25f}, w);
    }
    // Measured a little above the door, at about 13.77. The front of the door is then at 14.12,
    // still clear of the wall's 14 at the foot.
    float f = faceAt(-34.0f);
    part.Box({-3.0f, -44.0f, f - 0.6f}, {3.0f, -35.0f, f + 0.35f}, d);
    m.Append(part, turn, {0, 0, 0});
  }
  return m;
}

MeshBuilder BuildFlag() {
  MeshBuilder m;
  uint32_t pole = m.AddMaterial(Plain("FlagPole", 0.75f, 0.75f, 0.72f, 40, 0.6f));
  uint32_t cloth = m.AddMaterial(Textured("FlagCloth", names::kFlagTexture));
  uint32_t gold = m.AddMaterial(Glowing("Finial", 0.95f, 0.75f, 0.2f));
  uint32_t stone = m.AddMaterial(Plain("FlagStone", 0.45f, 0.43f, 0.4f));
  // The game raises the flag 6 above the ground: the pole reaches down to it.
  m.Cylinder({0, 0, 0}, kY, -6.2f, 10.0f, 0.3f, 10, pole);
  // The ball reaches down to 9.85, so the end of the pole at 10 is hidden in it.
  m.Sphere({0, 10.4f, 0}, 0.55f, 10, 6, gold);
  // Starts at the pole's radius. The whole picture is shown on both broad sides, upright and
  // unmirrored on each, because Box takes the right-hand direction as seen from the face's own
  // outside.
  m.Box({0.3f, 5.6f, -0.08f}, {6.3f, 9.6f, 0.08f}, cloth);
  // A six-sided foot from -6.5 to -5.3, which encloses the end of the pole at -6.2.
  m.Loft(Ring(1.2f, 6), -6.5f, Ring(0.7f, 6), -5.3f, stone, 1);
  return m;
}

MeshBuilder BuildSkyBox() {
  MeshBuilder m;
  uint32_t side = m.AddMaterial(Textured("SkySides", names::kSkySideTexture));
  uint32_t top = m.AddMaterial(Textured("SkyTop", names::kSkyTopTexture));
  uint32_t bottom = m.AddMaterial(Textured("SkyBottom", names::kSkyBottomTexture));
  const float h = kSkyHalfSize;
  // Seen from inside: every face looks towards the centre. The four sides
  // share one panorama strip, a quarter each, running on to the right as the
  // eye turns from +z to +x, -z and -x.
  auto v = [h](float y) { return (h - y) / (2 * h); };
  struct SideFace {
    Vec3 inward;
    Vec3 left, right;  // lower corners as seen from inside
    float u0;
  };
  // Each wall's right edge is the left edge of the next, with the same u on both, so the strip
  // runs on round the corners; the fourth ends at u = 1 where the first began at 0.
  const SideFace faces[4] = {
      {{0, 0, -1}, {-h, 0, h}, {h, 0, h}, 0.0f},
      {{-1, 0, 0}, {h, 0, h}, {h, 0, -h}, 0.25f},
      {{0, 0, 1}, {h, 0, -h}, {-h, 0, -h}, 0.5f},
      {{1, 0, 0}, {-h, 0, -h}, {-h, 0, h}, 0.75f},
  };
  for (const SideFace& f : faces) {
    Vec3 lb{f.left.x, -h, f.left.z}, rb{f.right.x, -h, f.right.z};
    Vec3 rt{f.right.x, h, f.right.z}, lt{f.left.x, h, f.left.z};
    // The inward direction is passed as the facing, so the triangles are already wound for a
    // viewer inside and InsideOut is not needed. v is 0 at the upper edge and 1 at the lower.
    m.Quad(lb, rb, rt, lt, f.inward, {f.u0, v(-h)}, {f.u0 + 0.25f, v(-h)}, {f.u0 + 0.25f, v(h)},
           {f.u0, v(h)}, side);
  }
  // The picture's first row lies along the edge at z = +h here, but along z = -h on the floor
  // below; u grows with x on both.
  m.Quad({-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}, {0, -1, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0},
         top);
  m.Quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, 1, 0}, {0, 0}, {1, 0}, {1, 1},
         {0, 1}, bottom);
  return m;
}

MeshBuilder BuildShell() {
  MeshBuilder m;
  uint32_t brass = m.AddMaterial(Plain("ShellBrass", 0.85f, 0.62f, 0.22f, 30, 0.5f));
  uint32_t copper = m.AddMaterial(Plain("DrivingBand", 0.7f, 0.35f, 0.18f, 30, 0.5f));
  m.Cylinder({0, 0, 0}, kZ, -0.6f, 0.3f, 0.32f, 10, brass);
  // Begins with the radius and at the distance where the case ends, and closes to a point at 0.95.
  // The band below is 0.03 thicker than the case, so that it shows.
  m.Cone({0, 0, 0}, kZ, 0.3f, 0.32f, 0.95f, 0.0f, 10, brass);
  m.Cylinder({0, 0, 0}, kZ, -0.45f, -0.3f, 0.35f, 10, copper);
  return m;
}

MeshBuilder BuildMissile() {
  MeshBuilder m;
  uint32_t body = m.AddMaterial(Plain("MissileBody", 0.85f, 0.85f, 0.82f, 20, 0.3f));
  uint32_t nose = m.AddMaterial(Plain("MissileNose", 0.8f, 0.12f, 0.08f));
  uint32_t fins = m.AddMaterial(Plain("MissileFins", 0.2f, 0.2f, 0.2f));
  uint32_t flame = m.AddMaterial(Glowing("Exhaust", 1.0f, 0.55f, 0.15f));
  m.Cylinder({0, 0, 0}, kZ, -1.3f, 0.9f, 0.25f, 10, body);
  m.Cone({0, 0, 0}, kZ, 0.9f, 0.25f, 1.6f, 0.0f, 10, nose);
  // Four fins make a cross, each 0.08 thick and reaching from the body's radius of 0.25 out to
  // 0.65.
  m.Box({-0.04f, 0.25f, -1.3f}, {0.04f, 0.65f, -0.8f}, fins);
  m.Box({-0.04f, -0.65f, -1.3f}, {0.04f, -0.25f, -0.8f}, fins);
  m.Box({0.25f, -0.04f, -1.3f}, {0.65f, 0.04f, -0.8f}, fins);
  m.Box({-0.65f, -0.04f, -1.3f}, {-0.25f, 0.04f, -0.8f}, fins);
  // The nozzle joins the tail at z = -1.3 and widens backwards from 0.18 to 0.22.
  m.Cone({0, 0, 0}, kZ, -1.45f, 0.22f, -1.3f, 0.18f, 10, fins);
  // The radius of 0 belongs to the rear end, so the flame points backwards. Its wide end, 0.16,
  // fits within the nozzle's 0.22.
  m.Cone({0, 0, 0}, kZ, -2.1f, 0.0f, -1.45f, 0.16f, 8, flame);
  return m;
}

}  // namespace assets
