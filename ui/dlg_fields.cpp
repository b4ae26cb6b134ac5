// dlg_fields.cpp: edit fields of the input forms; showing and reading back values.
#include "dlg_fields.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cstdio>
#include <cstring>

#include "params.h"
#include "util.h"

EditColours edit_colours(bool flagged) {
    QColor window = QGuiApplication::palette().color(QPalette::Active, QPalette::Base);
    return {flagged ? QColor(255, 0, 0) : QColor(0, 0, 0), QColor(236, 236, 236), window};
}

FieldEdit::FieldEdit(QWidget* parent, bool digits_only) : QLineEdit(parent), digits_only_(digits_only) {}

void FieldEdit::set_colours(const EditColours& c) {
    colours_ = c;
    coloured_ = true;
    QPalette pal = palette();
    // A greyed field keeps the platform's faint text.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) pal.setColor(g, QPalette::Text, c.text);
    // The panel itself is left unpainted: paintEvent lays down both backgrounds.
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    update();
}

void FieldEdit::keyPressEvent(QKeyEvent* e) {
    if (digits_only_) {
        const QString t = e->text();
        bool printable = !t.isEmpty() && t.at(0).isPrint();
        bool digits = !t.isEmpty();
        for (QChar c : t)
            if (c < u'0' || c > u'9') digits = false;
        // A digits-only field drops every other character key; editing and
        // navigation keys (and pasting) still work.
        if (printable && !digits) {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

QRect FieldEdit::text_rect() const {
    // The cursor rectangle starts 5 pixels left of the cursor's x in the text,
    // which gives the text's origin whatever the horizontal scroll is.
    QRect cr = cursorRect();
    const QFontMetrics fm = fontMetrics();
    int cursor_x = fm.horizontalAdvance(displayText().left(cursorPosition()));
    int origin = cr.x() + 5 - cursor_x;
    return QRect(origin, cr.y(), fm.horizontalAdvance(displayText()), fm.height());
}

void FieldEdit::paintEvent(QPaintEvent* e) {
    if (coloured_ && !isEnabled()) {
        // Greyed: the form's own background, no text background.
        QPainter p(this);
        p.fillRect(rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Disabled, QPalette::Window));
    } else if (coloured_) {
        QPainter p(this);
        p.fillRect(rect().adjusted(1, 1, -1, -1), colours_.brush);
        QRect text = text_rect();
        if (!displayText().isEmpty()) p.fillRect(text & rect().adjusted(1, 1, -1, -1), colours_.text_bk);
    }
    QRect before = coloured_ ? text_rect() : QRect();
    QLineEdit::paintEvent(e);
    // Painting may have scrolled the text; paint again with the new place.
    if (coloured_ && text_rect() != before) update();
}

void show_readable(FieldEdit* edit) {
    QPalette pal = edit->palette();
    const QColor text = pal.color(QPalette::Active, QPalette::WindowText);
    const QColor back = pal.color(QPalette::Active, QPalette::Window);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Text, text);
        pal.setColor(g, QPalette::Base, back);
    }
    edit->setPalette(pal);
}

void fill_field(FieldEdit* edit, const Field& f, const unsigned char* flags) {
    if (f.fmt == FieldFmt::Name) {
        const std::string name = field_text(f);
        edit->setMaxLength(FIELD_READ_LIMIT);
        edit->setText(QString::fromLocal8Bit(name.data(), qsizetype(name.size())));
        edit->setModified(false);
        edit->setCursorPosition(0);
        edit->set_colours(edit_colours(false));
        edit->setToolTip(QString());
        return;
    }
    const FieldShown shown = field_shown(f, flags);
    edit->setMaxLength(shown.max_length);
    edit->setText(QString::fromStdString(shown.text));
    edit->setModified(false);
    edit->setCursorPosition(0);
    edit->set_colours(edit_colours(shown.flagged));
    edit->setToolTip(QString::fromStdString(shown.tooltip));
}

void store_field(const FieldEdit* edit, const Field& f, unsigned char* flags) {
    if (f.fmt == FieldFmt::Name) {
        text_to_buffer(edit->text().left(FIELD_READ_LIMIT), static_cast<char*>(f.value), f.size);
        return;
    }
    store_text(edit->text().toStdString(), edit->isModified(), f, flags);
}

// The reasons and the texts in error live with the plan in the core, which
// saves a value in error as its text.
void set_flag_reason(const unsigned char* flags, int k, const QString& why) {
    note_flag_reason(flags, k, why.toStdString());
}

QString flag_reason(const unsigned char* flags, int k) {
    if (flags == Perror) return QString::fromStdString(param_flag_reason(k));
    if (flags == Berror) return QString::fromStdString(batch_flag_reason(k));
    return QString();
}

void clear_flag_reasons() {
    for (int k = 1; k < NPERROR; ++k) {
        note_flag_reason(Perror, k, std::string());
        note_error_text(Perror, k, nullptr);
    }
    for (int k = 1; k < NBERROR; ++k) {
        note_flag_reason(Berror, k, std::string());
        note_error_text(Berror, k, nullptr);
    }
}

void set_flag_typed(const unsigned char* flags, int k, const QString& text) {
    note_error_text(flags, k, text.isNull() ? nullptr : text.toUtf8().constData());
}

QString flag_typed(const unsigned char* flags, int k) {
    const char* text = error_text(flags, k);
    return text ? QString::fromUtf8(text) : QString();
}

QString not_a_number_reason(const QString& text, double value) {
    return QString::fromStdString(number_reason(text.toUtf8().constData(), value));
}

void text_to_buffer(const QString& text, char* buf, size_t size) {
    if (size == 0) return;
    QString t = text;
    QByteArray bytes = t.toLocal8Bit();
    while (size_t(bytes.size()) > size - 1) {
        t.chop(t.size() >= 2 && t.at(t.size() - 1).isLowSurrogate() ? 2 : 1);
        bytes = t.toLocal8Bit();
    }
    std::memcpy(buf, bytes.constData(), size_t(bytes.size()));
    buf[bytes.size()] = '\0';
}
