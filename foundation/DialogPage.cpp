/*
 * Embeds a dialog as a page of another: it stays among its parent's widgets, leaves filling its
 * controls to its owner, and passes OK, Cancel, Enter and Escape on to the owner dialog instead of
 * ending itself.
 */
#include "foundation/DialogPage.h"

#include <QKeyEvent>
#include <QPushButton>

namespace tarnwick {

DialogPage::DialogPage(uint32_t templateId, QWidget* parent) : CDialogF(templateId, parent)
{
    // Qt::Widget makes it a child drawn inside the parent rather than a window of its own.
    setWindowFlags(Qt::Widget);
}

DialogPage::~DialogPage() = default;

bool DialogPage::OnInitDialog()
{
    return true;
}

void DialogPage::OnOK()
{
    if (m_owner)
        m_owner->OnOK();
}

void DialogPage::OnCancel()
{
    if (m_owner)
        m_owner->OnCancel();
}

void DialogPage::keyPressEvent(QKeyEvent* event)
{
    // Keypad Enter arrives with the keypad modifier alone, so it still counts as plain.
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // A focused button takes Enter as a click; anywhere else it saves the owner.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->hasFocus()) {
            button->click();
            return;
        }
        OnOK();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        OnCancel();
        return;
    }
    CDialogF::keyPressEvent(event);
}

} // namespace tarnwick
