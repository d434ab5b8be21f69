#pragma once

#include <QObject>
#include <vector>

namespace vormelo {

// The global shortcuts Control + Alt + 1, 2 and 3, which select the first three projects.
// Presses arrive as a signal on the main thread with the shortcut's identifier (1-3). The X11
// implementation is X11GlobalShortcuts; tests use FakeGlobalShortcuts.
class GlobalShortcuts : public QObject {
    Q_OBJECT

public:
    static constexpr int count = 3;

    struct Registration {
        int identifier = 0;       // 1-3: the digit
        bool registered = false;  // false: another application already uses the shortcut
        bool operator==(const Registration&) const = default;
    };

    using QObject::QObject;

    // Registers all three shortcuts (again, after an unregistration); one entry per shortcut, in
    // the order 1, 2, 3. A refused shortcut does not keep the others from working.
    virtual std::vector<Registration> registerShortcuts() = 0;
    // Releases every registered shortcut; nothing more is reported.
    virtual void unregisterShortcuts() = 0;

signals:
    void shortcutPressed(int identifier);
};

}  // namespace vormelo
