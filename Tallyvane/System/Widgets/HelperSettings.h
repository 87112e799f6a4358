#pragma once

#include <QLabel>
#include <QWidget>

namespace tallyvane {

class ProcessMonitor;

// The pane about the former separate helper: whether it still runs (its version) and how to remove
// it. The settings show it only while the process monitor publishes a helper version. Main thread
// only.
class HelperSettings : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kNotRunning = "Not installed or not running";
    static constexpr const char* kExplanation
        = "Tallyvane now measures exact per-app memory and system processes itself, so the separate helper is no "
          "longer needed. To remove it, quit Tallyvane Helper, uninstall it with the system's package manager, and "
          "turn it off in the desktop's startup applications.";

    explicit HelperSettings(ProcessMonitor& processes, QWidget* parent = nullptr);

    QLabel* status() const { return m_status; }
    QLabel* mark() const { return m_mark; }

private:
    void sync();

    ProcessMonitor& m_processes;
    QLabel* m_mark;
    QLabel* m_status;
};

} // namespace tallyvane
