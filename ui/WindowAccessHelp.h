#pragma once

#include <QDialog>

class QWidget;

namespace vormelo {

// What Vormelo needs to reach other applications' windows on this desktop, and how to check
// again. Shown when the user asks for help with window access.
class WindowAccessHelp : public QDialog {
    Q_OBJECT

public:
    explicit WindowAccessHelp(QWidget* parent = nullptr);

    static QString explanation();
};

// Shows the help (one at a time: a second request raises the one already open). It deletes
// itself when closed.
WindowAccessHelp* showWindowAccessHelp(QWidget* parent = nullptr);

}  // namespace vormelo
