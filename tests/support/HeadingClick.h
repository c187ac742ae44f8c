// A click on a list's column heading where a person clicks it: the mouse
// pressed and released on the header's viewport, in the middle of the section.
#pragma once

#include <QHeaderView>
#include <QTest>

inline void ClickHeading(QHeaderView* header, int section)
{
    const QPoint middle(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
}
