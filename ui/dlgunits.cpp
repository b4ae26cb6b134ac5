// dlgunits.cpp: dialog units, and forms built from tables of controls.
#include "dlgunits.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "access.h"
#include "dlg_fields.h"

// Turns tables of controls laid out in dialog units into Qt forms, and reads their values back by
// control id. The font fixes the base units that convert a table's numbers to pixels, so the
// constructor sets both before any control exists. The later calls build on each other:
// build_controls names the widgets by id, set_tab_order and fill_form find them by that name, and
// wire_buttons comes last because it walks tab_ and works on the texts then shown. QtFormValues
// looks up the same widgets when a form is stored.
QFont dlg_font() {
    // The forms were designed for the 8-point shell dialog font; where the
    // platform has none, its own sans-serif at the same size stands in.
    QString family = QStringLiteral("MS Shell Dlg");
    if (!QFontDatabase::hasFamily(family)) family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QFont font(family, 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Integer division does the rounding: letters 338 pixels wide in all give 338 / 26 = 13, then 14 /
// 2 = 7, so an average of 6.5 goes up, while 312 gives 12, then 13 / 2 = 6.
DlgBaseUnits dlg_base_units(const QFont& font) {
    QFontMetrics fm(font);
    int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average of 52 letters, rounded the platform's way: (w / 26 + 1) / 2.
    return {(width / 26 + 1) / 2, fm.height()};
}

// Horizontal units are quarters of u.x and vertical ones eighths of u.y: with u.x = 6, a width of
// 50 becomes 50 * 6 / 4 = 75 pixels.
QRect dlg_rect(DlgBaseUnits u, int x, int y, int w, int h) {
    return QRect(mul_div(x, u.x, 4), mul_div(y, u.y, 8), mul_div(w, u.x, 4), mul_div(h, u.y, 8));
}

DlgForm::DlgForm(QWidget* owner, const char* caption, int w, int h)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setModal(true);
    setWindowTitle(QString::fromLatin1(caption));
    QFont font = dlg_font();
    // Child widgets inherit this font, so their texts are drawn in the font the units were
    // measured from.
    setFont(font);
    units_ = dlg_base_units(font);
    QRect client = dlg_rect(units_, 0, 0, w, h);
    setFixedSize(client.size());
}

void DlgForm::build_controls(std::span<const CtlRow> rows) {
    for (const CtlRow& row : rows) {
        QString text = QString::fromLatin1(row.text);
        QWidget* w = nullptr;
        switch (row.kind) {
            case CtlKind::Edit:
            case CtlKind::EditDigits:
            case CtlKind::EditShow: {
                auto* edit = new FieldEdit(this, row.kind == CtlKind::EditDigits);
                edit->setText(text);
                if (row.kind == CtlKind::EditShow) {
                    edit->setFrame(false);
                    edit->setEnabled(false);
                }
                w = edit;
                break;
            }
            case CtlKind::LText:
            case CtlKind::RText: {
                auto* label = new QLabel(text, this);
                // Keeps Qt from taking a text that looks like markup for rich text.
                label->setTextFormat(Qt::PlainText);
                label->setAlignment((row.kind == CtlKind::RText ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
                // A text of more than one line wraps within its box.
                label->setWordWrap(row.h > 8);
                w = label;
                break;
            }
            case CtlKind::Group:
                w = new QGroupBox(text, this);
                break;
            case CtlKind::Check:
                w = new QCheckBox(text, this);
                break;
            case CtlKind::DefPush:
            case CtlKind::Push: {
                auto* button = new QPushButton(text, this);
                button->setDefault(row.kind == CtlKind::DefPush);
                w = button;
                break;
            }
        }
        // A row with id 0 stays unnamed, so control() cannot find it.
        if (row.id != 0) w->setObjectName(QString::number(row.id));
        // No control takes the focus until set_tab_order grants it, which is why that call must
        // come after this one.
        w->setFocusPolicy(Qt::NoFocus);
        QRect rect = dlg_rect(units_, row.x, row.y, row.w, row.h);
        if ((row.kind == CtlKind::LText || row.kind == CtlKind::RText) && row.h <= 8) {
            // Our dialog font is wider than the one the forms were drawn for: a
            // label that no longer fits grows (leftwards when right-aligned)
            // rather than losing letters.
            const int need = w->fontMetrics().horizontalAdvance(text) + 1;
            if (need > rect.width()) {
                // QRect::right() is left + width - 1, hence the + 1: a box at 60, 40 wide, has
                // right() 99, and a need of 52 moves its left edge to 48 with the right edge
                // unmoved. The left edge stops at 0.
                if (row.kind == CtlKind::RText)
                    rect.setLeft(std::max(0, rect.right() + 1 - need));
                else
                    rect.setWidth(need);
            }
        }
        w->setGeometry(rect);
        // A group box only frames its neighbours; it must not cover them.
        if (row.kind == CtlKind::Group) w->lower();
    }
    name_form_controls(this);
}

void DlgForm::set_tab_order(std::span<const int> ids) {
    QWidget* previous = nullptr;
    tab_.clear();
    for (int id : ids) {
        QWidget* w = control<QWidget>(id);
        // An id with no control is passed over, and the chain links its neighbours directly.
        if (!w) continue;
        tab_.push_back(w);
        w->setFocusPolicy(Qt::StrongFocus);
        if (previous) setTabOrder(previous, w);
        previous = w;
    }
}

void DlgForm::wire_buttons(int ok_id, int cancel_id, std::function<void()> on_ok) {
    QPushButton* ok = control<QPushButton>(ok_id);
    QPushButton* cancel = control<QPushButton>(cancel_id);
    connect(ok, &QPushButton::clicked, this, [this, on_ok] {
        // Cleared on every click, or one refused input would keep the form open after a later,
        // accepted one.
        stay_open_ = false;
        on_ok();
        if (!stay_open_) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    assign_mnemonics(ok, cancel);
    // The user starts on the first value, not on a button.
    QWidget* first = tab_.empty() ? static_cast<QWidget*>(ok) : tab_.front();
    first->setFocus();
    // Typing then replaces the value. The fields must be filled before this, since setText drops
    // the selection.
    if (auto* edit = qobject_cast<QLineEdit*>(first)) edit->selectAll();
}

namespace {

// The layer's mnemonic (with_mnemonic in forms.h) on a widget's text.
QString mnemonic_text(const QString& text, std::string& used) {
    return QString::fromStdString(with_mnemonic(text.toStdString(), used));
}

}  // namespace

// One `used` string serves the whole form, so OK and Cancel get first choice of letters and the
// tab order decides the rest.
void DlgForm::assign_mnemonics(QWidget* ok, QWidget* cancel) {
    std::string used;
    auto mark = [&used](QWidget* w) {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(mnemonic_text(b->text(), used));
    };
    mark(ok);
    mark(cancel);
    for (QWidget* w : tab_) {
        // These two may also stand in the tab order; they already have their mnemonics.
        if (w == ok || w == cancel) continue;
        if (qobject_cast<QLineEdit*>(w)) {
            QLabel* label = label_of(this, w);
            // A label that already has a buddy keeps it, so a label shared by two fields leads to
            // the first.
            if (!label || label->buddy()) continue;
            label->setText(mnemonic_text(label->text(), used));
            label->setBuddy(w);
        } else {
            mark(w);
        }
    }
}

// Centres the outer frame rather than the client area, each time the form is shown; move() also
// takes the frame's corner.
void DlgForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->geometry().center());
        move(frame.topLeft());
    }
}

// Each id must name a control already built, of the kind asked for: a switch's check box is used
// without a null test.
void fill_form(DlgForm& dlg, const FormTable& form, const unsigned char* flags) {
    for (const Field& f : form.fields) fill_field(dlg.control<FieldEdit>(f.id), f, flags);
    for (const FormSwitch& s : form.switches) dlg.control<QCheckBox>(s.id)->setChecked(*s.value);
}

std::string QtFormValues::text(int id) const { return dlg_.control<FieldEdit>(id)->text().toStdString(); }

// Qt sets this mark when the user edits the text and clears it on setText.
bool QtFormValues::modified(int id) const { return dlg_.control<FieldEdit>(id)->isModified(); }

bool QtFormValues::checked(int id) const { return dlg_.control<QCheckBox>(id)->isChecked(); }

void QtFormValues::read_name(int id, char* buf, size_t size) const {
    // The limit counts UTF-16 units of the text and is applied before the conversion into buf.
    text_to_buffer(dlg_.control<FieldEdit>(id)->text().left(FIELD_READ_LIMIT), buf, size);
}
