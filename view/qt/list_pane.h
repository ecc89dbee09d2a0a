// A list pane of the report view in Qt: a small title bar over a list whose
// lines carry an 8-bit text and an integer tag, drawn with tab stops at a
// chosen pixel position. It implements the view model's ListPane and reports
// user actions (selection, double click, right button) as signals; changes
// made through ListPane never Q_EMIT them. The right button selects nothing
// by itself: the view model decides what it selects.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QWidget>

#include "view/view_model.h"

// The average character width that dialog units are measured in.
qreal dialogBaseWidth(const QFont& font);

// The text a line of a two-column pane (name, tab, count) shows: a name that
// would reach the tab stop is elided to end a blank's width before it, so
// the count after the tab stays in its column. Other texts are unchanged.
QString fitToTabStop(const QString& text, const QFontMetricsF& metrics, qreal tabDistance);

// Draws an item's text with tabs expanded at a fixed distance in pixels; in a
// two-column pane, through fitToTabStop.
class TabStopDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setTabDistance(qreal pixels) { tabDistance_ = pixels; }
    qreal tabDistance() const { return tabDistance_; }
    void setTwoColumns(bool on) { twoColumns_ = on; }
    // The text a line shows in `font`.
    QString shownText(const QString& text, const QFont& font) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    qreal tabDistance_ = 0;
    bool twoColumns_ = false;
};

// The list itself; tells apart what the user does from what the view sets.
class PaneList final : public QListWidget {
    Q_OBJECT
public:
    explicit PaneList(QWidget* parent);
    // Lays out pending items now, so that scrolling and geometry are exact
    // although no event loop runs during an engine call.
    void layoutNow() { executeDelayedItemsLayout(); }

Q_SIGNALS:
    void userSelected();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

class QtListPane final : public QWidget, public ListPane {
    Q_OBJECT
public:
    explicit QtListPane(QWidget* parent);

    void setCaption(std::string_view text) override;
    void setFormFont() override;
    void setReportFont(int32_t tenthsOfPoint) override;
    void setTabStop(int32_t dialogUnits) override;
    void repaintNow() override;
    void clear() override;
    int32_t addLine(std::string_view text, int32_t tag) override;
    void insertLine(int32_t position, std::string_view text, int32_t tag) override;
    void deleteLine(int32_t position) override;
    std::string lineText(int32_t position) const override;
    int32_t lineTag(int32_t position) const override;
    int32_t lineCount() const override;
    int32_t selection() const override;
    void setSelection(int32_t position) override;
    int32_t topLine() const override;
    void setTopLine(int32_t position) override;
    int32_t firstLineBottom() const override;

    PaneList* list() const { return list_; }
    QLabel* captionBar() const { return caption_; }
    const TabStopDelegate* delegate() const { return delegate_; }
    // The text line `position` shows (see fitToTabStop).
    QString shownText(int32_t position) const;
    // The rectangle of a line in global coordinates.
    QRect globalLineRect(int32_t position) const;

Q_SIGNALS:
    void userSelected();
    void userDoubleClicked();
    // Right button at `pos` (list coordinates) over `line` (-1 for none).
    void contextMenuAt(QPoint pos, int line);

private:
    QListWidgetItem* makeItem(std::string_view text, int32_t tag) const;
    bool valid(int32_t position) const { return position >= 0 && position < list_->count(); }
    void applyTabStop();

    QLabel* caption_;
    PaneList* list_;
    TabStopDelegate* delegate_;
    int32_t tabStopUnits_ = 0;
};
