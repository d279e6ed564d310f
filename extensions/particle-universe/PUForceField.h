#pragma once

#include <cstdint>

#include "PUForceAffectors.h"

namespace talvik2d {

// Improved gradient noise summed over octaves, in double precision; every octave adds |noise|.
class PUNoise3D {
public:
    virtual ~PUNoise3D() = default;
    void initialise(uint16_t octaves, double frequency, double amplitude, double persistence);
    double noise(double x, double y, double z) const;
    static double improvedNoise(const int* p, double x, double y, double z);

    int permutation[512] = {};
    uint16_t octaves = 2;
    double frequency = 1.0;
    double amplitude = 1.0;
    double persistence = 1.0;
};

class PUForceFieldCalculationFactory {
public:
    virtual ~PUForceFieldCalculationFactory() = default;
    virtual void generate(unsigned int size, uint16_t octaves, double frequency, double amplitude, double persistence,
                          const Vec3& worldSize) = 0;
    virtual void determineForce(const Vec3& position, Vec3& force, float delta) = 0;
    virtual uint16_t getOctaves() const { return octaves; }
    virtual void setOctaves(uint16_t v);
    virtual double getFrequency() const { return frequency; }
    virtual void setFrequency(double v);
    virtual double getAmplitude() const { return amplitude; }
    virtual void setAmplitude(double v);
    virtual double getPersistence() const { return persistence; }
    virtual void setPersistence(double v);
    virtual unsigned int getForceFieldSize() const { return 1; }
    virtual void setForceFieldSize(unsigned int size);
    virtual const Vec3& getWorldSize() const { return worldSize; }
    virtual void setWorldSize(const Vec3& size);

    PUNoise3D noise;
    uint16_t octaves = 2;
    double frequency = 1.0;
    double amplitude = 1.0;
    double persistence = 1.0;
    Vec3 mapScale;
    Vec3 worldSize{500.0f, 500.0f, 500.0f};
    Vec3 mappedPosition;

protected:
    void regenerate(unsigned int size) { generate(size, octaves, frequency, amplitude, persistence, worldSize); }
};

class PURealTimeForceFieldCalculationFactory : public PUForceFieldCalculationFactory {
public:
    void generate(unsigned int size, uint16_t octaves, double frequency, double amplitude, double persistence,
                  const Vec3& worldSize) override;
    void determineForce(const Vec3& position, Vec3& force, float delta) override;
};

class PUForceField {
public:
    enum ForceFieldType : int32_t { FORCE_FIELD_REALTIME = 0, FORCE_FIELD_MATRIX = 1 };
    PUForceField() = default;
    virtual ~PUForceField();
    PUForceField(const PUForceField&) = delete;
    PUForceField& operator=(const PUForceField&) = delete;

    virtual void initialise(ForceFieldType type, const Vec3& position, unsigned int size, uint16_t octaves,
                            double frequency, double amplitude, double persistence, const Vec3& worldSize);
    virtual void initialise(ForceFieldType type, unsigned int size, uint16_t octaves, double frequency,
                            double amplitude, double persistence, const Vec3& worldSize);
    virtual uint16_t getOctaves() const { return octaves; }
    virtual void setOctaves(uint16_t v);
    virtual double getFrequency() const { return frequency; }
    virtual void setFrequency(double v);
    virtual double getAmplitude() const { return amplitude; }
    virtual void setAmplitude(double v);
    virtual double getPersistence() const { return persistence; }
    virtual void setPersistence(double v);
    virtual unsigned int getForceFieldSize() const { return forceFieldSize; }
    virtual void setForceFieldSize(unsigned int size);
    virtual const Vec3& getWorldSize() const { return worldSize; }
    virtual void setWorldSize(const Vec3& size);

    PUForceFieldCalculationFactory* createCalculationFactory(ForceFieldType type);
    const Vec3& getPositionBase() const { return positionBase; }
    void setPositionBase(const Vec3& base) { positionBase = base; }
    void determineForce(const Vec3& position, Vec3& force, float delta);
    void setForceFieldType(ForceFieldType type);

    uint16_t octaves = 2;
    double frequency = 1.0;
    double amplitude = 1.0;
    double persistence = 1.0;
    Vec3 worldSize{500.0f, 500.0f, 500.0f};
    unsigned int forceFieldSize = 64;
    PUForceFieldCalculationFactory* calculationFactory = nullptr; // owned
    Vec3 positionBase;
    ForceFieldType forceFieldType = FORCE_FIELD_REALTIME;
};

class PUForceFieldAffector : public PUAffector {
public:
    static PUForceFieldAffector* create() { return puCreateAffector<PUForceFieldAffector>(); }
    void onSystemStart() override { movementFrequencyCount = 0.0f; }
    void prepareResources() override;
    void beginFrame(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* target) const override;

    void setForceFieldType(PUForceField::ForceFieldType type);
    void setDelta(float d) { delta = d; }
    void setScaleForce(float f) { scaleForce = f; }
    void setOctaves(uint16_t v);
    void setFrequency(double v);
    void setAmplitude(double v);
    void setPersistence(double v);
    void setForceFieldSize(unsigned int v);
    void setWorldSize(const Vec3& v);
    void setIgnoreNegativeX(bool b) { ignoreNegativeX = b; }
    void setIgnoreNegativeY(bool b) { ignoreNegativeY = b; }
    void setIgnoreNegativeZ(bool b) { ignoreNegativeZ = b; }
    void setMovementFrequency(float f) {
        movementFrequency = f;
        movementSet = f > 0.0f;
    }
    void setMovement(const Vec3& m) {
        movement = m;
        movementSet = m != Vec3();
    }
    void suppressGeneration(bool suppress) { generationSuppressed = suppress; }

    PUForceField forceField;
    PUForceField::ForceFieldType forceFieldType = PUForceField::FORCE_FIELD_REALTIME;
    float delta = 1.0f;
    Vec3 force;
    float scaleForce = 400.0f;
    uint16_t octaves = 2;
    double frequency = 1.0;
    double amplitude = 1.0;
    double persistence = 3.0;
    unsigned int forceFieldSize = 64;
    Vec3 worldSize{500.0f, 500.0f, 500.0f};
    bool ignoreNegativeX = false;
    bool ignoreNegativeY = false;
    bool ignoreNegativeZ = false;
    Vec3 movement{500.0f, 0.0f, 0.0f};
    bool movementSet = false;
    float movementFrequency = 5.0f;
    float movementFrequencyCount = 0.0f;
    Vec3 displacement;
    Vec3 basePosition;
    bool generationSuppressed = false;
};

} // namespace talvik2d
