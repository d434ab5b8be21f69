#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "ui/ProjectDraft.h"

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace vormelo {

// The sheet in which the user names a new project and picks its icon, or renames a project. It
// knows nothing of the window manager: a save hands the trimmed name and the symbol to `save`,
// and the manager's own checks (length, number of projects) report through its message.
// The dialog is window-modal, so that a panel parent treats it as an attached sheet; it closes
// itself after a save, on Cancel and on Escape; the presenter decides whether it is deleted (use
// deleteLater: Return in the name field saves from inside the field's own key handling).
class ProjectEditor : public QDialog {
    Q_OBJECT

public:
    using SaveAction = std::function<void(const std::string& name, const std::string& symbol)>;

    // The icons a new project can have, in the order the picker shows them.
    static constexpr std::array<std::string_view, 6> iconChoices = {
        "folder", "graduationcap", "hammer", "house", "briefcase", "sparkles"};

    ProjectEditor(ProjectDraft draft, SaveAction save, QWidget* parent = nullptr);

    const ProjectDraft& draft() const { return draft_; }
    bool isRename() const { return draft_.projectID.has_value(); }
    // The name as typed (untrimmed) and the chosen icon.
    std::string name() const;
    const std::string& symbol() const { return symbol_; }

    // Saves the trimmed name with the chosen icon and closes the sheet; does nothing while the
    // trimmed name is empty or after the sheet has already saved.
    void saveProject();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildIconPicker();
    QWidget* buildButtonRow();
    void nameEdited();
    void iconChosen(QAbstractButton* button);

    ProjectDraft draft_;
    SaveAction save_;
    std::string symbol_;
    bool saved_ = false;
    QLineEdit* nameField_ = nullptr;
    QButtonGroup* icons_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

}  // namespace vormelo
