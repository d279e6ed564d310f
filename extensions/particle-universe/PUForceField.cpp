#include "PUForceField.h"

#include <cmath>

#include "PUParticle3D.h"
#include "PUParticleSystem3D.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {
const int kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }
double lerp(double t, double a, double b) { return a + t * (b - a); }
double grad(int hash, double x, double y, double z) {
    const int h = hash & 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}
// The lattice cell of a finite coordinate, taken modulo 256 without converting a huge value to int.
int cell(double floored) {
    double m = std::fmod(floored, 256.0);
    if (m < 0.0) m += 256.0;
    return saturatedInt(m) & 255;
}
} // namespace

void PUNoise3D::initialise(uint16_t o, double f, double a, double p) {
    octaves = o;
    frequency = f;
    amplitude = a;
    persistence = p;
    for (int i = 0; i < 256; ++i) permutation[i] = permutation[i + 256] = kPermutation[i];
}

double PUNoise3D::improvedNoise(const int* p, double x, double y, double z) {
    // Coordinates that are no number or infinite have no cell.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0.0;
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const int X = cell(fx), Y = cell(fy), Z = cell(fz);
    x -= fx;
    y -= fy;
    z -= fz;
    const double u = fade(x), v = fade(y), w = fade(z);
    const int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z;
    const int B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
    const double n = lerp(w,
                          lerp(v, lerp(u, grad(p[AA], x, y, z), grad(p[BA], x - 1, y, z)),
                               lerp(u, grad(p[AB], x, y - 1, z), grad(p[BB], x - 1, y - 1, z))),
                          lerp(v, lerp(u, grad(p[AA + 1], x, y, z - 1), grad(p[BA + 1], x - 1, y, z - 1)),
                               lerp(u, grad(p[AB + 1], x, y - 1, z - 1), grad(p[BB + 1], x - 1, y - 1, z - 1))));
    return std::fabs(n);
}

double PUNoise3D::noise(double x, double y, double z) const {
    double n = 0.0;
    double f = frequency;
    double a = amplitude;
    for (unsigned int i = 0; i < octaves; ++i) {
        // Past this every sample lies at an infinite coordinate and adds nothing.
        if (!std::isfinite(f)) break;
        n += a * improvedNoise(permutation, x * f, y * f, z * f);
        a *= persistence;
        f *= 2.0;
    }
    return n;
}

void PUForceFieldCalculationFactory::setOctaves(uint16_t v) {
    octaves = v;
    regenerate(getForceFieldSize());
}
void PUForceFieldCalculationFactory::setFrequency(double v) {
    frequency = v;
    regenerate(getForceFieldSize());
}
void PUForceFieldCalculationFactory::setAmplitude(double v) {
    amplitude = v;
    regenerate(getForceFieldSize());
}
void PUForceFieldCalculationFactory::setPersistence(double v) {
    persistence = v;
    regenerate(getForceFieldSize());
}
void PUForceFieldCalculationFactory::setForceFieldSize(unsigned int size) {
    if (size != 0) regenerate(size);
}
void PUForceFieldCalculationFactory::setWorldSize(const Vec3& size) {
    if (size == Vec3()) return;
    worldSize = size;
    regenerate(getForceFieldSize());
}

void PURealTimeForceFieldCalculationFactory::generate(unsigned int, uint16_t o, double f, double a, double p,
                                                      const Vec3& size) {
    octaves = o;
    frequency = f;
    amplitude = a;
    persistence = p;
    worldSize = size;
    noise.initialise(o, f, a, p);
    if (size != Vec3()) mapScale = Vec3(1.0f / size.x, 1.0f / size.y, 1.0f / size.z);
}

void PURealTimeForceFieldCalculationFactory::determineForce(const Vec3& position, Vec3& out, float delta) {
    mappedPosition = Vec3(mapScale.x * position.x, mapScale.y * position.y, mapScale.z * position.z);
    const Vec3& m = mappedPosition;
    // Outside the unit cube (or no number) there is no field.
    if (!(m.x >= 0.0f && m.x <= 1.0f && m.y >= 0.0f && m.y <= 1.0f && m.z >= 0.0f && m.z <= 1.0f)) return;
    auto n = [this](float x, float y, float z) { return noise.noise(x, y, z); };
    out.x = static_cast<float>(n(m.x + delta, m.y, m.z) - n(m.x - delta, m.y, m.z));
    out.y = static_cast<float>(n(m.x, m.y + delta, m.z) - n(m.x, m.y - delta, m.z));
    out.z = static_cast<float>(n(m.x, m.y, m.z + delta) - n(m.x, m.y, m.z - delta));
}

PUForceField::~PUForceField() { delete calculationFactory; }

void PUForceField::initialise(ForceFieldType type, const Vec3& position, unsigned int size, uint16_t o, double f,
                              double a, double p, const Vec3& world) {
    initialise(type, size, o, f, a, p, world);
    positionBase = position - world * 0.5f;
}

void PUForceField::initialise(ForceFieldType type, unsigned int size, uint16_t o, double f, double a, double p,
                              const Vec3& world) {
    PUForceFieldCalculationFactory* factory = createCalculationFactory(type);
    if (factory) factory->generate(size, o, f, a, p, world);
}

PUForceFieldCalculationFactory* PUForceField::createCalculationFactory(ForceFieldType type) {
    forceFieldType = type;
    if (type == FORCE_FIELD_MATRIX) return calculationFactory;
    delete calculationFactory;
    calculationFactory = new PURealTimeForceFieldCalculationFactory();
    return calculationFactory;
}

void PUForceField::setOctaves(uint16_t v) {
    octaves = v;
    if (calculationFactory) calculationFactory->setOctaves(v);
}
void PUForceField::setFrequency(double v) {
    frequency = v;
    if (calculationFactory) calculationFactory->setFrequency(v);
}
void PUForceField::setAmplitude(double v) {
    amplitude = v;
    if (calculationFactory) calculationFactory->setAmplitude(v);
}
void PUForceField::setPersistence(double v) {
    persistence = v;
    if (calculationFactory) calculationFactory->setPersistence(v);
}
void PUForceField::setForceFieldSize(unsigned int size) {
    forceFieldSize = size;
    if (calculationFactory) calculationFactory->setForceFieldSize(size);
}
void PUForceField::setWorldSize(const Vec3& size) {
    worldSize = size;
    if (calculationFactory) calculationFactory->setWorldSize(size);
}

void PUForceField::setForceFieldType(ForceFieldType type) {
    forceFieldType = type;
    if (calculationFactory) initialise(type, forceFieldSize, octaves, frequency, amplitude, persistence, worldSize);
}

void PUForceField::determineForce(const Vec3& position, Vec3& out, float delta) {
    out = Vec3();
    if (calculationFactory) calculationFactory->determineForce(position - positionBase, out, delta);
}

void PUForceFieldAffector::setForceFieldType(PUForceField::ForceFieldType type) {
    forceFieldType = type;
    if (!generationSuppressed) forceField.setForceFieldType(type);
}
void PUForceFieldAffector::setOctaves(uint16_t v) {
    octaves = v;
    if (!generationSuppressed) forceField.setOctaves(v);
}
void PUForceFieldAffector::setFrequency(double v) {
    frequency = v;
    if (!generationSuppressed) forceField.setFrequency(v);
}
void PUForceFieldAffector::setAmplitude(double v) {
    amplitude = v;
    if (!generationSuppressed) forceField.setAmplitude(v);
}
void PUForceFieldAffector::setPersistence(double v) {
    persistence = v;
    if (!generationSuppressed) forceField.setPersistence(v);
}
void PUForceFieldAffector::setForceFieldSize(unsigned int v) {
    forceFieldSize = v;
    if (!generationSuppressed) forceField.setForceFieldSize(v);
}
void PUForceFieldAffector::setWorldSize(const Vec3& v) {
    worldSize = v;
    if (!generationSuppressed) forceField.setWorldSize(v);
}

void PUForceFieldAffector::prepareResources() {
    forceField.initialise(forceFieldType, getDerivedPosition(), forceFieldSize, octaves, frequency, amplitude,
                          persistence, worldSize);
    basePosition = forceField.getPositionBase();
}

void PUForceFieldAffector::beginFrame(float deltaTime) {
    if (!movementSet || !(movementFrequency > 0.0f) || deltaTime > movementFrequency) return;
    movementFrequencyCount += deltaTime;
    if (movementFrequencyCount > movementFrequency) movementFrequencyCount -= movementFrequency;
    const double s = std::sin(6.283185307179586 * movementFrequencyCount / movementFrequency);
    displacement = movement * static_cast<float>(s);
    forceField.setPositionBase(basePosition + displacement);
}

void PUForceFieldAffector::affectParticle(PUParticle3D* particle, float deltaTime) {
    forceField.determineForce(particle->position, force, delta);
    if (ignoreNegativeX) force.x = 0.0f;
    if (ignoreNegativeY) force.y = 0.0f;
    if (ignoreNegativeZ) force.z = 0.0f;
    particle->direction += force * (scaleForce * deltaTime);
}

void PUForceFieldAffector::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    auto* field = static_cast<PUForceFieldAffector*>(target);
    field->forceFieldType = forceFieldType;
    field->delta = delta;
    field->scaleForce = scaleForce;
    field->octaves = octaves;
    field->frequency = frequency;
    field->amplitude = amplitude;
    field->persistence = persistence;
    field->forceFieldSize = forceFieldSize;
    field->worldSize = worldSize;
    field->ignoreNegativeX = ignoreNegativeX;
    field->ignoreNegativeY = ignoreNegativeY;
    field->ignoreNegativeZ = ignoreNegativeZ;
    field->movementSet = movementSet;
    field->movementFrequency = movementFrequency;
    field->movement = movement;
}

} // namespace talvik2d
