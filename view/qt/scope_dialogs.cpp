// The Date Range and Add to Filter dialogs. Day numbers count from 1 January
// 1970, QDate counts Julian days; dates are shown as yyyy-MM-dd, which reads
// alike in every locale.
#include "view/qt/scope_dialogs.h"

#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>

namespace {

// The Julian day of 1 January 1970.
constexpr qint64 epochJulianDay = 2440588;
constexpr const char* dateFormat = "yyyy-MM-dd";

// The sum is done in 64 bits, because the constant is a qint64, so no 32-bit day can overflow it.
// Day 0 gives Julian day 2440588, day 31 gives 2440619, which is 1 February 1970.
QDate dateOf(int32_t day) { return QDate::fromJulianDay(epochJulianDay + day); }
int32_t dayOf(const QDate& date) { return static_cast<int32_t>(date.toJulianDay() - epochJulianDay); }

QDateEdit* dateField(QWidget* parent, const DayRange& bounds, int32_t day) {
    auto* field = new QDateEdit(parent);
    field->setDisplayFormat(QString::fromLatin1(dateFormat));
    field->setCalendarPopup(true);
    // With the range in place, a day outside the bounds ends up at the nearer bound instead of
    // being shown as it is.
    field->setDateRange(dateOf(bounds.first), dateOf(bounds.last));
    field->setDate(dateOf(day));
    return field;
}

}  // namespace

std::optional<DayRange> runDateRangeDialog(QWidget* parent, const DayRange& shown, const DayRange& bounds) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dateRangeDialog"));
    dialog.setWindowTitle(QStringLiteral("Date Range"));
    auto* layout = new QFormLayout(&dialog);
    // The fields are children of the dialog, which lives on the stack, so they are destroyed with
    // it and must be read before this function returns.
    QDateEdit* from = dateField(&dialog, bounds, shown.first);
    QDateEdit* until = dateField(&dialog, bounds, shown.last);
    from->setObjectName(QStringLiteral("from"));
    until->setObjectName(QStringLiteral("until"));
    layout->addRow(QStringLiteral("&From:"), from);
    layout->addRow(QStringLiteral("&Until:"), until);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Nothing ties the two fields together, so first may be later than last here; setDateRange
    // puts them in order.
    return DayRange{dayOf(from->date()), dayOf(until->date())};
}

std::optional<std::string> runFilterPatternDialog(QWidget* parent) {
    bool accepted = false;
    const QString text = QInputDialog::getText(
        parent, QStringLiteral("Add to Filter"),
        QStringLiteral("Items to filter, as R:ITEM (visitors:*.example.com, unknowns:192.0.2.0/24):"),
        QLineEdit::Normal, QString(), &accepted);
    // The flag tells a cancel from OK on an empty field. The latter returns an empty string, which
    // addPatternToFilter answers with a message.
    if (!accepted) return std::nullopt;
    const QByteArray bytes = text.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
