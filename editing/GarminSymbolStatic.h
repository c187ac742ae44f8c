// CGarminSymbolStatic: the preview of one Garmin symbol, its picture and
// English name on the face colour of a button.
#pragma once

#include <QImage>
#include <QWidget>

class CGarminSymbolStatic : public QWidget {
    Q_OBJECT
public:
    explicit CGarminSymbolStatic(QWidget* parent = nullptr);
    ~CGarminSymbolStatic() override;

    // The row of the symbol table shown; -1 (the start) and any value outside
    // the table show nothing.
    int GetPreviewRow() const { return m_previewRow; }
    // Sets the row and repaints.
    void SetPreviewRow(int row);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_strip;
    int m_previewRow = -1;
};
