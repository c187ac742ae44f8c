// Driving a dialog as a person does: typing over a field, choosing an entry
// of a list from its open popup, clicking a button, and running a view
// command whose modal dialog a script answers once it is up.
#pragma once

#include "app/view/QuillonView.h"
#include "support/ModalDialogAnswerer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace featuretest {

// Selects the field's text and types over it; characters beyond ASCII as the text of a key.
inline void Retype(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClicks(edit, QString(ch));
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Opens the list, moves to the entry with the text and presses Return: the
// combo then reports the entry chosen, as a click would.
inline bool ChooseEntry(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text, Qt::MatchExactly);
    if (index < 0)
        return false;
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    list->setCurrentIndex(list->model()->index(index, combo->modelColumn(), list->rootIndex()));
    QTest::keyClick(list, Qt::Key_Return);
    return combo->currentIndex() == index;
}

// The text of the dialog's named label while it shows; empty when it is hidden.
inline std::string ShownText(QWidget* dialog, const char* labelName)
{
    auto* label = dialog->findChild<QLabel*>(labelName);
    return label && label->isVisibleTo(dialog) ? label->text().toStdString() : std::string();
}

inline QLineEdit* Edit(QWidget* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(name);
}

inline QComboBox* Combo(QWidget* dialog, const char* name)
{
    return dialog->findChild<QComboBox*>(name);
}

// Space on the box with the focus, as a person ticks or clears it from the keyboard.
inline void Toggle(QCheckBox* check)
{
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Space);
}

inline void ClickButton(QWidget* dialog, const char* name)
{
    QPushButton* button = dialog->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// A click on the dialog's standard button (OK, Cancel) in its button box.
inline void ClickStandardButton(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    auto* box = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->button(which), nullptr);
    QTest::mouseClick(box->button(which), Qt::LeftButton);
}

// Ctrl+A in the named list of the dialog: every entry selected, as the user selects them.
inline void SelectAllIn(QWidget* dialog, const char* listName)
{
    QWidget* list = dialog->findChild<QWidget*>(listName);
    ASSERT_NE(list, nullptr) << listName;
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
}

// Runs the call, which opens a modal dialog of the kind; the answer drives
// it once it is active.
template <typename Dialog> void WithDialog(const std::function<void()>& open, const std::function<void(Dialog*)>& answer)
{
    bool answered = false;
    ModalDialogAnswerer<Dialog> answerer([&](Dialog* shown) {
        answered = true;
        QApplication::setActiveWindow(shown);
        EXPECT_TRUE(QTest::qWaitForWindowActive(shown));
        answer(shown);
    });
    open();
    EXPECT_TRUE(answered) << "the dialog never came up";
}

// The view's command, which opens a modal dialog of the kind.
template <typename Dialog>
void RunCommandDialog(CQuillonView& view, int command, const std::function<void(Dialog*)>& answer)
{
    WithDialog<Dialog>([&] { ASSERT_TRUE(view.RunCommand(command)); }, answer);
}

// Properties (31830) on the stored feature, made the context feature.
template <typename Dialog>
void RunProperties(CQuillonView& view, uint32_t id, const std::function<void(Dialog*)>& answer)
{
    view.SetContextFeature(id);
    RunCommandDialog<Dialog>(view, 31830, answer);
}

} // namespace featuretest
