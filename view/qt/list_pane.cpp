// The Qt list pane: caption bar, tagged lines holding their exact bytes, tab
// stops in dialog units, and the user's selection, double click and right
// button as signals. Called by the view model through ListPane.
#include "view/qt/list_pane.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "view/qt/report_font.h"

namespace {

// Item data roles: the tag is the caller's integer, handed back by lineTag.
constexpr int tagRole = Qt::UserRole;
// The bytes are kept beside the shown text because displayText decodes either as UTF-8 or as
// Latin-1, and the QString no longer tells which.
constexpr int bytesRole = Qt::UserRole + 1;
// Four dialog units are one average character width, where the average is
// taken over the 52 letters, as dialog units have always been measured.
constexpr qreal dialogUnitsPerCharacter = 4.0;
const QString measuringLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
// The list box's default tab stops lie every 32 dialog units.
constexpr int32_t defaultTabStopUnits = 32;
// Pixels above and below the text of one line.
constexpr int lineMargin = 1;

}  // namespace

// Measures the whole string once and divides by its 52 letters, so the result keeps its fraction:
// an advance of 390 pixels gives 7.5.
qreal dialogBaseWidth(const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(measuringLetters) / static_cast<qreal>(measuringLetters.size());
}

// With a tab stop at 100 pixels and a blank 4 wide, a name of 120 pixels is elided to at most 96
// and the tab then still leads to 100; a name of 98 pixels stays whole.
QString fitToTabStop(const QString& text, const QFontMetricsF& metrics, qreal tabDistance) {
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0) return text;
    const QString name = text.left(tab);
    // A name exactly as wide as the distance counts as too long, since its tab would jump to the
    // next stop.
    if (metrics.horizontalAdvance(name) < tabDistance) return text;
    const qreal room = tabDistance - metrics.horizontalAdvance(QLatin1Char(' '));
    return metrics.elidedText(name, Qt::ElideRight, room) + text.mid(tab);
}

QString TabStopDelegate::shownText(const QString& text, const QFont& font) const {
    return twoColumns_ ? fitToTabStop(text, QFontMetricsF(font), tabDistance_) : text;
}

// Draws in two passes: the style paints the row without its text (background, selection, focus),
// then the text is drawn over it with this delegate's own tab stops.
void TabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The text rectangle must be taken while the option still has its text.
    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // Lets the text run to the row's right edge; the clip rectangle below cuts off what is longer.
    textRect.setRight(opt.rect.right());
    const QString text = shownText(opt.text, opt.font);
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QTextOption textOption(Qt::AlignLeft | Qt::AlignVCenter);
    textOption.setWrapMode(QTextOption::NoWrap);
    textOption.setTabStopDistance(tabDistance_);
    const bool selected = (opt.state & QStyle::State_Selected) != 0;
    const QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(opt.rect);
    painter->drawText(QRectF(textRect), text, textOption);
    painter->restore();
}

// The height must stay equal to what firstLineBottom computes from the list's font.
QSize TabStopDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), option.fontMetrics.height() + 2 * lineMargin};
}

// Scrolling per item makes the scroll bar's value a line index, which topLine and setTopLine rely
// on. Uniform sizes hold because sizeHint depends on the font and not on the line's text.
PaneList::PaneList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { Q_EMIT userSelected(); });
}

void PaneList::mousePressEvent(QMouseEvent* event) {
    // The right button only asks for the pop-up menu (the context-menu event
    // follows); whether a line is selected is the view model's choice.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    // Must be read before the base class handles the press, which moves the current row. A press
    // on another line thus emits userSelected once, through itemSelectionChanged, and one below
    // the last line fails the indexAt test.
    const int before = currentRow();
    QListWidget::mousePressEvent(event);
    // A click on the line already selected is a choice too (a report chosen
    // again is shown again), though the current row did not change.
    if (event->button() == Qt::LeftButton && before >= 0 && currentRow() == before &&
        indexAt(event->position().toPoint()).row() == before) {
        Q_EMIT userSelected();
    }
}

void PaneList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

void PaneList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

// With no current line every move would land on line 0; End goes to the last.
QModelIndex PaneList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // An empty list falls through to the base class, as there is no last item to go to.
    if (action == MoveEnd && !currentIndex().isValid() && count() > 0) return indexFromItem(item(count() - 1));
    return QListWidget::moveCursor(action, modifiers);
}

QtListPane::QtListPane(QWidget* parent)
    : QWidget(parent), caption_(new QLabel(this)), list_(new PaneList(this)), delegate_(new TabStopDelegate(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    caption_->setAutoFillBackground(true);
    caption_->setBackgroundRole(QPalette::Highlight);
    caption_->setForegroundRole(QPalette::HighlightedText);
    caption_->setContentsMargins(3, 0, 3, 0);
    caption_->setTextFormat(Qt::PlainText);
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    layout->addWidget(caption_);
    layout->addWidget(list_, 1);
    list_->setItemDelegate(delegate_);
    connect(list_, &PaneList::userSelected, this, &QtListPane::userSelected);
    connect(list_, &QAbstractItemView::doubleClicked, this, [this] { Q_EMIT userDoubleClicked(); });
    // The position is in viewport coordinates, as indexAt expects; over no line the row is -1.
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { Q_EMIT contextMenuAt(pos, list_->indexAt(pos).row()); });
    applyTabStop();
}

// The caller owns the new item until it hands it to the list, which then deletes it.
QListWidgetItem* QtListPane::makeItem(std::string_view text, int32_t tag) const {
    auto* item = new QListWidgetItem(displayText(text));
    item->setData(tagRole, tag);
    item->setData(bytesRole, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    return item;
}

// Must run after each change of font or tab stop, because the pixel distance depends on both. With
// the default 32 units and an average letter of 7 pixels the distance is 32 * 7 / 4 = 56 pixels.
void QtListPane::applyTabStop() {
    const int32_t units = tabStopUnits_ > 0 ? tabStopUnits_ : defaultTabStopUnits;
    delegate_->setTabDistance(units * dialogBaseWidth(list_->font()) / dialogUnitsPerCharacter);
    list_->viewport()->update();
}

void QtListPane::setCaption(std::string_view text) { caption_->setText(displayText(text)); }

void QtListPane::setFormFont() {
    list_->setFont(formFont());
    applyTabStop();
}

void QtListPane::setReportFont(int32_t tenthsOfPoint) {
    list_->setFont(reportFont(tenthsOfPoint));
    applyTabStop();
}

// Zero or a negative value returns the pane to the default stops and to a single column, where
// long texts are not elided.
void QtListPane::setTabStop(int32_t dialogUnits) {
    tabStopUnits_ = dialogUnits;
    // A pane with its own tab stop holds a name column and a count column.
    delegate_->setTwoColumns(dialogUnits > 0);
    applyTabStop();
}

// Pending layout comes first, so that the immediate repaint shows lines just added at their final
// places.
void QtListPane::repaintNow() {
    list_->layoutNow();
    caption_->repaint();
    list_->viewport()->repaint();
}

// Blocking the list's signals keeps userSelected from firing when the selected line vanishes; the
// other changing methods do the same.
void QtListPane::clear() {
    const QSignalBlocker blocker(list_);
    list_->clear();
}

int32_t QtListPane::addLine(std::string_view text, int32_t tag) {
    const QSignalBlocker blocker(list_);
    list_->addItem(makeItem(text, tag));
    return list_->count() - 1;
}

// A position equal to the line count appends. The range is checked before makeItem, so a refused
// call leaves no item without an owner.
void QtListPane::insertLine(int32_t position, std::string_view text, int32_t tag) {
    if (position < 0 || position > list_->count()) return;
    const QSignalBlocker blocker(list_);
    list_->insertItem(position, makeItem(text, tag));
}

void QtListPane::deleteLine(int32_t position) {
    if (!valid(position)) return;
    const QSignalBlocker blocker(list_);
    // takeItem passes ownership to the caller, so the item has to be deleted here.
    delete list_->takeItem(position);
}

// The explicit size keeps zero bytes inside the text. A position out of range gives an empty
// string, the same as an empty line.
std::string QtListPane::lineText(int32_t position) const {
    if (!valid(position)) return {};
    const QByteArray bytes = list_->item(position)->data(bytesRole).toByteArray();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

int32_t QtListPane::lineTag(int32_t position) const {
    return valid(position) ? list_->item(position)->data(tagRole).toInt() : 0;
}

int32_t QtListPane::lineCount() const { return list_->count(); }

// The current line counts only while it is also selected, as Qt tracks the two separately;
// otherwise the result is -1.
int32_t QtListPane::selection() const {
    const QListWidgetItem* current = list_->currentItem();
    return current && current->isSelected() ? list_->currentRow() : -1;
}

// -1 removes both the selection and the current line; other positions out of range change nothing.
void QtListPane::setSelection(int32_t position) {
    const QSignalBlocker blocker(list_);
    if (position == -1) {
        list_->clearSelection();
        list_->setCurrentRow(-1);
        return;
    }
    if (!valid(position)) return;
    list_->layoutNow();
    list_->setCurrentRow(position, QItemSelectionModel::ClearAndSelect);
}

int32_t QtListPane::topLine() const {
    if (list_->count() == 0) return 0;
    list_->layoutNow();
    return list_->verticalScrollBar()->value();
}

void QtListPane::setTopLine(int32_t position) {
    if (!valid(position)) return;
    list_->layoutNow();
    list_->verticalScrollBar()->setValue(position);
}

// Computed from the font alone, so it also holds for an empty or scrolled list: a font height of
// 15 gives 17.
int32_t QtListPane::firstLineBottom() const { return QFontMetrics(list_->font()).height() + 2 * lineMargin; }

QString QtListPane::shownText(int32_t position) const {
    return valid(position) ? delegate_->shownText(list_->item(position)->text(), list_->font()) : QString();
}

// visualItemRect is relative to the viewport, hence the mapping through it and not through the
// list.
QRect QtListPane::globalLineRect(int32_t position) const {
    if (!valid(position)) return {};
    const QRect rect = list_->visualItemRect(list_->item(position));
    return {list_->viewport()->mapToGlobal(rect.topLeft()), rect.size()};
}
