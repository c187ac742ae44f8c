/*
 * Ties a symbol combo's typing and picking to its preview. Both signals go through
 * ShowSymbolPreviewForText, which moves the preview only for decimal text.
 */
#include "editing/SymbolPreviewLink.h"

#include "editing/GarminSymbolComboBox.h"
#include "editing/GarminSymbolStatic.h"
#include "foundation/StringX.h"
#include "geodata/features/GarminSymbols.h"

#include <QLineEdit>

namespace tarnwick {

void ShowSymbolPreviewForText(CGarminSymbolStatic& preview, const QString& text)
{
    const CStringX code(text.toStdString());
    // Non-numeric text returns early and leaves the preview on its last symbol.
    if (!code.IsNumeric(false, false))
        return;
    preview.SetPreviewRow(GarminSymbolIndexFromCode(code.ToInt()));
}

void KeepSymbolPreviewInStep(CGarminSymbolComboBox& combo, CGarminSymbolStatic& preview)
{
    // The lambdas capture raw pointers, with the preview as the connection context, so Qt drops
    // the connections when the preview is destroyed.
    CGarminSymbolStatic* target = &preview;
    CGarminSymbolComboBox* source = &combo;
    // Typing: what the user changed, not what the program sets.
    QObject::connect(combo.lineEdit(), &QLineEdit::textEdited, target,
                     [target](const QString& text) { ShowSymbolPreviewForText(*target, text); });
    // A negative index names no item and is ignored.
    QObject::connect(&combo, &QComboBox::activated, target, [source, target](int index) {
        if (index >= 0)
            ShowSymbolPreviewForText(*target, source->itemText(index));
    });
}

} // namespace tarnwick
