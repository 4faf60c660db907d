#pragma once

#include <QString>

#include <utility>

namespace velmora {

// One step of the application's start-up: its name, and what it does when
// the start-up runs it.
class LaunchStep {
public:
    explicit LaunchStep(QString name) : m_name(std::move(name)) {}
    virtual ~LaunchStep() = default;
    LaunchStep(const LaunchStep&) = delete;
    LaunchStep& operator=(const LaunchStep&) = delete;

    const QString& name() const { return m_name; }
    virtual void run() = 0;

private:
    QString m_name;
};

} // namespace velmora
