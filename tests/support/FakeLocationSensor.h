// A location sensor the test drives: while a FakeLocationSensor lives, every
// source the program makes is a fake that the test feeds reports and
// failures; it can also refuse to start.
#pragma once

#include "platform/LocationSource.h"

#include <memory>

namespace tarnwick::test {

class FakeLocationSensor;

class FakeLocationSource : public LocationSource {
public:
    explicit FakeLocationSource(FakeLocationSensor& sensor) : m_sensor(sensor) {}
    ~FakeLocationSource() override;
    void Start() override;
    void Stop() override { m_running = false; }
    LocationError Error() const override { return m_error; }

    void Report(const LocationReport& report) { emit Reported(report); }
    void Fail(LocationError error)
    {
        m_error = error;
        emit Failed(error);
    }
    bool IsRunning() const { return m_running; }

private:
    FakeLocationSensor& m_sensor;
    LocationError m_error = LocationError::None;
    bool m_running = false;
};

class FakeLocationSensor {
public:
    FakeLocationSensor()
    {
        SetLocationSourceFactory([this]() -> std::unique_ptr<LocationSource> {
            if (!present)
                return nullptr;
            ++made;
            auto source = std::make_unique<FakeLocationSource>(*this);
            current = source.get();
            return source;
        });
    }
    ~FakeLocationSensor() { SetLocationSourceFactory(nullptr); }
    FakeLocationSensor(const FakeLocationSensor&) = delete;
    FakeLocationSensor& operator=(const FakeLocationSensor&) = delete;

    // Whether a sensor exists at all, and how the next start ends.
    bool present = true;
    LocationError startError = LocationError::None;
    // Sources made so far, and the newest one still alive (null when none).
    int made = 0;
    FakeLocationSource* current = nullptr;
};

inline FakeLocationSource::~FakeLocationSource()
{
    if (m_sensor.current == this)
        m_sensor.current = nullptr;
}

inline void FakeLocationSource::Start()
{
    m_error = m_sensor.startError;
    m_running = m_error == LocationError::None;
}

} // namespace tarnwick::test
