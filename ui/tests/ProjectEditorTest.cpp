/*
 * Drives the sheet in which a project is named and given an icon, first alone and then connected
 * to a manager. Most tests wrap the editor in a helper that shows it and records each save, then
 * type and click as a user would and compare the recorded calls, the visibility and the dialog
 * result. A name travels from the text field through the editor's trimming and blank check to the
 * save action; the length limit is applied later, by the manager. Tests with a manager start it
 * before building the editor and call settle() before reading its state.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

#include "manager/tests/ManagerFixture.h"
#include "ui/ProjectEditor.h"
#include "ui/tests/PixelProbe.h"

namespace vormelo {
namespace {

// Types `text` key by key; characters outside ASCII arrive as key events carrying their text,
// as an input method delivers them.
void typeInto(QWidget* widget, const QString& text) {
    // Walks over UTF-16 units, so "✏️" arrives as two events: the pencil and its variation
    // selector. A character above U+FFFF would arrive as two separate surrogates.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

struct SaveCall {
    std::string name;
    std::string symbol;
    // Lets a whole list of calls be compared at once, which checks names, symbols and the number
    // of saves together.
    bool operator==(const SaveCall&) const = default;
};

// An editor whose save action records its calls.
struct EditorUnderTest {
    // The save action captures `this`, so the object has to stay at the address where it was
    // built; a moved one would record into the old place.
    explicit EditorUnderTest(ProjectDraft draft)
        : editor(std::make_unique<ProjectEditor>(
              std::move(draft), [this](const std::string& name, const std::string& symbol) {
                  calls.push_back({name, symbol});
              })) {
        // Shown right away, because tests take isVisible() turning false as the sign that the
        // sheet closed. A sheet never shown would pass that check without closing.
        editor->show();
    }

    QLineEdit* field() const {
        return editor->findChild<QLineEdit*>(QStringLiteral("projectNameField"));
    }
    QPushButton* saveButton() const {
        return editor->findChild<QPushButton*>(QStringLiteral("saveButton"));
    }
    QPushButton* cancelButton() const {
        return editor->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    }
    // The picker's buttons carry the symbol name as their accessible name. Returns nullptr when
    // none matches, as for a rename, which has no picker.
    QToolButton* iconButton(const QString& symbol) const {
        for (auto* button : editor->findChildren<QToolButton*>()) {
            if (button->accessibleName() == symbol)
                return button;
        }
        return nullptr;
    }
    // Replaces the field's text with `text` typed key by key.
    void type(const QString& text) const {
        // A rename starts with the current name in the field, which would otherwise stay mixed in
        // with the typed one.
        field()->clear();
        typeInto(field(), text);
    }

    // Declared before the editor and so destroyed after it: the list exists for as long as the
    // editor can call its save action.
    std::vector<SaveCall> calls;
    std::unique_ptr<ProjectEditor> editor;
};

// Each call makes a new identifier. The symbol "hammer" is what a saved rename must hand back
// unchanged, as the user cannot pick one there.
Project designProject() {
    return {Identifier::random(), "Design", "hammer", WindowLayout::grid, 0.6};
}

TEST(ProjectEditor, textsFollowTheKindOfDraft) {
    struct Case {
        ProjectDraft draft;
        QString title;
        QString saveText;
        QString startName;
        bool hasPicker;
    };
    const Case cases[] = {
        {ProjectDraft::newProject(), "New project", "Add project", "", true},
        {ProjectDraft::rename(designProject()), "Rename project", "Save", "Design", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EditorUnderTest test(c.draft);
        EXPECT_EQ(test.editor->findChild<QLabel*>(QStringLiteral("editorTitle"))->text(), c.title);
        EXPECT_EQ(test.field()->placeholderText(), "Project name");
        EXPECT_EQ(test.field()->text(), c.startName);
        EXPECT_EQ(test.saveButton()->text(), c.saveText);
        // In a dialog, the default button is the one the Return key presses.
        EXPECT_TRUE(test.saveButton()->isDefault());
        EXPECT_EQ(test.cancelButton()->text(), "Cancel");
        // Only a new project offers icons; for a rename the picker must not exist at all.
        EXPECT_EQ(test.editor->findChild<QWidget*>(QStringLiteral("iconPicker")) != nullptr,
                  c.hasPicker);
        EXPECT_EQ(test.editor->width(), 340);
    }
}

// The sheet is dark: its title must be drawn light enough to read on it.
TEST(ProjectEditor, titleStandsOutFromTheSheet) {
    for (const auto& draft : {ProjectDraft::newProject(), ProjectDraft::rename(designProject())}) {
        EditorUnderTest test(draft);
        auto* title = test.editor->findChild<QLabel*>(QStringLiteral("editorTitle"));
        ASSERT_NE(title, nullptr);
        const QImage sheet = testing::rendered(*test.editor);
        // Samples the bare sheet 4 pixels to the left of the title. The title's geometry is
        // relative to its parent while the image shows the whole editor, so the two match only
        // while the title is a direct child of the editor.
        const QColor background = sheet.pixelColor(title->geometry().topLeft() - QPoint(4, 0));
        SCOPED_TRACE(title->text().toStdString());
        EXPECT_GE(testing::strongestContrast(sheet, title->geometry(), background), 7.0);
    }
}

TEST(ProjectEditor, pickerOffersTheSixIconsInOrderWithTheDraftsChecked) {
    EditorUnderTest test(ProjectDraft::newProject());
    auto* picker = test.editor->findChild<QWidget*>(QStringLiteral("iconPicker"));
    ASSERT_NE(picker, nullptr);
    auto segments = picker->findChildren<QToolButton*>();
    // Child order need not be screen order, so the buttons are sorted by x to compare the names
    // from left to right.
    std::sort(segments.begin(), segments.end(),
              [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
    QStringList names;
    for (auto* segment : segments) {
        names << segment->accessibleName();
        EXPECT_TRUE(segment->isCheckable());
        EXPECT_FALSE(segment->icon().isNull());
    }
    EXPECT_EQ(names,
              QStringList({"folder", "graduationcap", "hammer", "house", "briefcase", "sparkles"}));
    // "folder" is the symbol a new draft starts with, and is therefore what an untouched picker
    // saves.
    EXPECT_TRUE(test.iconButton("folder")->isChecked());

    // Exclusive: choosing another icon unchecks the first.
    test.iconButton("sparkles")->click();
    EXPECT_TRUE(test.iconButton("sparkles")->isChecked());
    EXPECT_FALSE(test.iconButton("folder")->isChecked());
    EXPECT_EQ(test.editor->symbol(), "sparkles");
}

// Names with nothing but white space (Unicode spaces and line breaks included) never save.
TEST(ProjectEditor, blankNamesKeepTheSaveButtonDisabledAndReturnDoesNothing) {
    const QString blanks[] = {
        "",
        "   ",
        "\t \t",
        QString::fromUtf8("\u00a0\u2003\u3000"),
        QString::fromUtf8(" \u2028\u2029\u0085 "),
    };
    for (const auto& blank : blanks) {
        SCOPED_TRACE(blank.toStdString());
        EditorUnderTest test(ProjectDraft::newProject());
        // Set directly instead of typed, because a typed tab would move the focus and never reach
        // the text.
        test.field()->setText(blank);
        EXPECT_FALSE(test.saveButton()->isEnabled());
        QTest::keyClick(test.field(), Qt::Key_Return);
        // Calls the save method past the disabled button: the method must refuse a blank name
        // itself.
        test.editor->saveProject();
        EXPECT_TRUE(test.calls.empty());
        EXPECT_TRUE(test.editor->isVisible());
    }
    // A rename emptied by the user is refused the same way.
    EditorUnderTest rename(ProjectDraft::rename(designProject()));
    // The current name fills the field from the start, so a rename can be saved before anything is
    // typed.
    EXPECT_TRUE(rename.saveButton()->isEnabled());
    rename.type("  ");
    EXPECT_FALSE(rename.saveButton()->isEnabled());
    QTest::keyClick(rename.field(), Qt::Key_Return);
    EXPECT_TRUE(rename.calls.empty());
}

// Every way to finish with a save hands over the trimmed name exactly once and closes the sheet.
TEST(ProjectEditor, savesTheTrimmedNameWithTheChosenIconAndCloses) {
    enum class Finish { button, returnKey };
    struct Case {
        const char* label;
        ProjectDraft draft;
        QString typed;
        // Empty leaves the picker alone, which a rename requires since it has no icon buttons to
        // click.
        std::optional<QString> pick;
        Finish finish;
        SaveCall expected;
    };
    const auto design = ProjectDraft::rename(designProject());
    const Case cases[] = {
        {"untouched picker",
         ProjectDraft::newProject(),
         "  Work  ",
         {},
         Finish::button,
         {"Work", "folder"}},
        {"return key",
         ProjectDraft::newProject(),
         "  Work  ",
         {},
         Finish::returnKey,
         {"Work", "folder"}},
        {"chosen icon",
         ProjectDraft::newProject(),
         "Home",
         "house",
         Finish::button,
         {"Home", "house"}},
        {"inner spaces stay",
         ProjectDraft::newProject(),
         " Side  project ",
         "sparkles",
         Finish::returnKey,
         {"Side  project", "sparkles"}},
        {"rename keeps the symbol",
         design,
         "  Design 2 ",
         {},
         Finish::returnKey,
         {"Design 2", "hammer"}},
        {"rename by button",
         design,
         "Büro ✏️",
         {},
         Finish::button,
         {"Büro ✏️", "hammer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EditorUnderTest test(c.draft);
        test.type(c.typed);
        if (c.pick)
            QTest::mouseClick(test.iconButton(*c.pick), Qt::LeftButton);
        // A click on a disabled button does nothing, so the test stops here instead of reporting a
        // missing save further down.
        ASSERT_TRUE(test.saveButton()->isEnabled());
        if (c.finish == Finish::button)
            QTest::mouseClick(test.saveButton(), Qt::LeftButton);
        else
            QTest::keyClick(test.field(), Qt::Key_Return);
        // Only the outer white space goes: "  Work  " is saved as "Work", while " Side  project "
        // keeps its two inner spaces.
        EXPECT_EQ(test.calls, std::vector<SaveCall>{c.expected});
        // The editor is still read after closing, so closing may only hide it; deleting it is left
        // to its owner.
        EXPECT_FALSE(test.editor->isVisible());
        EXPECT_EQ(test.editor->result(), QDialog::Accepted);
        // A second attempt (a late click) does not save again.
        test.editor->saveProject();
        EXPECT_EQ(test.calls.size(), 1u);
    }
}

TEST(ProjectEditor, cancelAndEscapeCloseWithoutSaving) {
    struct Case {
        const char* label;
        // Takes the editor as an argument because each case gets a new one, built inside the loop.
        std::function<void(EditorUnderTest&)> dismiss;
    };
    const Case cases[] = {
        {"Cancel", [](EditorUnderTest& t) { QTest::mouseClick(t.cancelButton(), Qt::LeftButton); }},
        {"Escape in the field",
         [](EditorUnderTest& t) { QTest::keyClick(t.field(), Qt::Key_Escape); }},
        {"Escape on the sheet",
         [](EditorUnderTest& t) { QTest::keyClick(t.editor.get(), Qt::Key_Escape); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EditorUnderTest test(ProjectDraft::newProject());
        // With a valid name in the field a save would be possible, so an empty call list shows
        // that the dismissal itself does not save.
        test.type("Work");
        c.dismiss(test);
        EXPECT_TRUE(test.calls.empty());
        EXPECT_FALSE(test.editor->isVisible());
        // Rejected is also the result a dialog starts with, so it is the visibility check above
        // that proves the sheet closed.
        EXPECT_EQ(test.editor->result(), QDialog::Rejected);
    }
}

// A presenter that deletes the sheet from inside its save action (through the Save button) does
// not make the editor touch freed memory.
TEST(ProjectEditor, survivesASaveActionThatDeletesIt) {
    std::vector<SaveCall> calls;
    // Becomes null by itself when the editor is deleted. The action captures it by reference, so
    // it sees the editor assigned on the next line.
    QPointer<ProjectEditor> editor;
    editor = new ProjectEditor(ProjectDraft::newProject(),
                               [&](const std::string& name, const std::string& symbol) {
                                   // The Save button goes with the sheet as its child, while its
                                   // own click is still being handled.
                                   delete editor.data();
                                   // Runs after the deletion and still uses the captures and both
                                   // strings. The editor therefore has to keep the action and its
                                   // arguments alive outside itself during the call.
                                   calls.push_back({name, symbol});
                               });
    editor->show();
    typeInto(editor->findChild<QLineEdit*>(), QStringLiteral("Work"));
    editor->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(calls, (std::vector<SaveCall>{{"Work", "folder"}}));
}

TEST(ProjectEditor, isAWindowModalSheetOfItsParent) {
    QWidget panel;
    panel.show();
    // The panel owns the editor and deletes it at the end of the test. The save action can be
    // empty because nothing is saved here.
    auto* editor = new ProjectEditor(ProjectDraft::newProject(), {}, &panel);
    editor->show();
    // Having a parent does not embed the sheet: it remains a window of its own and blocks only its
    // parent's window.
    EXPECT_TRUE(editor->isWindow());
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
    EXPECT_EQ(editor->parentWidget(), &panel);
}

// The editor wired to the manager as the board wires it: a typed name becomes a project, and a
// name far over the limit is accepted by the editor, refused by the manager, and loses nothing.
class ProjectEditorWithManager : public testing::ManagerTest {};

TEST_F(ProjectEditorWithManager, aTenThousandCharacterNameIsHandedOverAndRefusedByTheManager) {
    auto& wm = startManager();
    // A copy, not a reference, so it keeps the state from before the attempt for the comparison at
    // the end.
    const auto before = wm.state();
    const auto savedFile = testing::readFile(settingsPath);

    std::vector<std::string> handedOver;
    auto editor = std::make_unique<ProjectEditor>(
        ProjectDraft::newProject(), [&](const std::string& name, const std::string& symbol) {
            handedOver.push_back(name);
            wm.addProject(name, symbol);
        });
    editor->show();
    auto* field = editor->findChild<QLineEdit*>();
    // Typed at both ends, the bulk pasted in the middle (typing it key by key only measures the
    // text field: see the typing benchmark).
    typeInto(field, QStringLiteral("  ab"));
    // Inserted at the cursor, behind the typed "  ab". The lengths add up to 4 + 9,996 + 4 =
    // 10,004; trimming two characters at each end leaves the 10,000 that are handed over.
    field->insert(QString(9'996, QLatin1Char('x')));
    typeInto(field, QString::fromUtf8("yz \u00a0"));
    ASSERT_EQ(field->text().size(), 10'004);
    EXPECT_TRUE(editor->findChild<QPushButton*>(QStringLiteral("saveButton"))->isEnabled());

    QTest::keyClick(field, Qt::Key_Return);
    settle();
    ASSERT_EQ(handedOver.size(), 1u);
    // The no-break space at the end is trimmed like an ordinary one.
    EXPECT_EQ(handedOver[0], "ab" + std::string(9'996, 'x') + "yz");
    // The save action returns nothing, so the editor closes even though the manager refuses the
    // name; the user learns of it from the manager's message.
    EXPECT_FALSE(editor->isVisible());
    // Refused with the manager's message; nothing changed, nothing written.
    EXPECT_EQ(wm.state(), before);
    EXPECT_EQ(testing::readFile(settingsPath), savedFile);
    // The limit in this message is what refuses the name: 10,000 characters against 64.
    EXPECT_EQ(wm.message(),
              "Use a project name with 1\u201364 characters. Up to 12 projects are supported.");
}

TEST_F(ProjectEditorWithManager, aTypedNameBecomesAProject) {
    auto& wm = startManager();
    // Taken before the save, so the check does not depend on how many projects the manager starts
    // with.
    const auto count = wm.state().projects.size();
    ProjectEditor editor(
        ProjectDraft::newProject(),
        [&](const std::string& name, const std::string& symbol) { wm.addProject(name, symbol); });
    editor.show();
    typeInto(editor.findChild<QLineEdit*>(), QStringLiteral("  Work  "));
    editor.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    settle();
    ASSERT_EQ(wm.state().projects.size(), count + 1);
    // A new project is appended, so it is found at the end of the list.
    EXPECT_EQ(wm.state().projects.back().name, "Work");
    EXPECT_EQ(wm.state().projects.back().symbol, "folder");
    EXPECT_FALSE(wm.message());
}

// The name field's own menu is dark like the board's menus.
TEST(ProjectEditor, theNameFieldsMenuIsDark) {
    EditorUnderTest test(ProjectDraft::newProject());
    // Emits the signal a right click would cause. The menu has to open without blocking, since the
    // next line looks for it while it is open.
    emit test.field()->customContextMenuRequested(QPoint(5, 5));
    auto* menu = test.editor->findChild<QMenu*>(QStringLiteral("projectNameMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->actions().isEmpty()) << "cut, copy, paste and the rest";
    // Lightness runs from 0 (black) to 255 (white).
    EXPECT_LT(menu->palette().color(QPalette::Window).lightness(), 80);
    menu->close();
}

}  // namespace
}  // namespace vormelo
