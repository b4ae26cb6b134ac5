// dlg_fields.h: the edit fields of the input forms and how a record's fields
// are shown in them and read back from them.
//
// Every number passes through a text of at most 19 characters. A field takes
// no more than that from the keyboard; a value whose text does not fit (or does
// not read back at all) is shown whole but is never stored cut: left as shown,
// such a field keeps its value and gets its error flag.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>
#include <cstddef>
#include <cstdint>

// Longest number text a field reads (the rest of its 20-byte buffer is the NUL).
constexpr int FIELD_READ_LIMIT = 19;

// Colours of an edit field: its text, the background right behind the text,
// and the brush for the rest of the field.
struct EditColours {
    QColor text;
    QColor text_bk;
    QColor brush;
};

// Black (red when `flagged`) on RGB(236, 236, 236), the rest in the system
// window colour.
EditColours edit_colours(bool flagged);

// An edit field of a form. Optionally accepts only digit keys, and optionally
// paints its colours (text background behind the text only, as the platform's
// edit fields do).
class FieldEdit : public QLineEdit {
public:
    explicit FieldEdit(QWidget* parent, bool digits_only);
    bool digits_only() const { return digits_only_; }
    void set_colours(const EditColours& c);
    bool has_colours() const { return coloured_; }
    const EditColours& colours() const { return colours_; }
    // Where the text background is painted, in the field's pixels.
    QRect text_rect() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool digits_only_;
    bool coloured_ = false;
    EditColours colours_;
};

// Lets a shown-only field (disabled, without a frame) read like a read-only
// one: its text in the platform's normal text colour (WindowText) on the
// form's background (Window), not in the faint colour of a disabled field.
void show_readable(FieldEdit* edit);

enum class FieldFmt {
    Int,     // "%d", read with atoi_e
    Amount,  // "$1,234,567" (amount_text), read with ctof_e
    Rate,    // "%8.3f", read with atof_e
    Name,    // the text itself, no flag
};

// One field of a form bound to a record field and its error flag.
struct Field {
    int id;
    FieldFmt fmt;
    void* value;  // uint32_t* (Int), float* (Amount, Rate), char* (Name)
    size_t size;  // Name: bytes of its buffer
    int flag;     // index of its error flag; 0 for none
};

inline Field int_field(int id, uint32_t* v, int flag) { return {id, FieldFmt::Int, v, 0, flag}; }
inline Field amount_field(int id, float* v, int flag) { return {id, FieldFmt::Amount, v, 0, flag}; }
inline Field rate_field(int id, float* v, int flag) { return {id, FieldFmt::Rate, v, 0, flag}; }
inline Field name_field(int id, char* v, size_t size) { return {id, FieldFmt::Name, v, size, 0}; }

// The text a field shows for its record value.
QString field_text(const Field& f);

// Shows the value in `edit`; the text is red when the field's flag in `flags`
// is set now (it stays so while the form is open), and its tooltip then says
// why (flag_reason). A flagged field whose text was kept (flag_typed) shows
// that text, as the user typed it, instead of the value read from it.
void fill_field(FieldEdit* edit, const Field& f, const unsigned char* flags);

// Reads `edit` back into the record and sets the field's flag in `flags` to
// the parser's verdict, noting why when it is flagged and keeping the text.
// Number texts longer than the read limit are never cut: the value stays and
// the flag is set; so it does when the user left a shown text that does not
// read back (an amount too large for its text, say), and when the user left
// a kept text in error as it was: it stays in error until it is changed. An
// amount the program cannot show (above $2,147,483,647, or negative) is
// flagged with the limit as its reason.
void store_field(const FieldEdit* edit, const Field& f, unsigned char* flags);

// Why a flagged value is in error, shown as the tooltip of its red field:
// the text that was read and what is wrong with it ("'12x' is not a number:
// only its start reads, as 12"). Kept with the plan (note_flag_reason) per
// flag table (Perror or Berror) and flag, "" while the flag is clear; an
// empty text forgets it. clear_flag_reasons forgets every reason and text.
void set_flag_reason(const unsigned char* flags, int k, const QString& why);
QString flag_reason(const unsigned char* flags, int k);
void clear_flag_reasons();

// The text in error as the user typed it (or the plan's file held it), kept
// with the plan (note_error_text, which a save writes in place of the value)
// so that the field shows it again; a null text when none is kept (a null
// `text` forgets it).
void set_flag_typed(const unsigned char* flags, int k, const QString& text);
QString flag_typed(const unsigned char* flags, int k);

// Why the parsers turned `text` down after reading `value` from its start,
// as the plan reader says it (number_reason): "'12x' is not a number: only
// its start reads, as 12".
QString not_a_number_reason(const QString& text, double value);

// The same, but a negative amount says what it is ("'-3' is negative, which
// this amount cannot be"; "... this value ..." when not `amount`).
QString parse_reason(const QString& text, double value, bool amount);

// The reasons of the checks across fields, with the plan's values:
// "the ending age (60) is below the retirement age (65)" and "the least
// amount ($5,000) is above the full amount ($4,000)".
QString ending_age_reason();
QString amounts_reason(float least, float full);

// Copies `text` into the byte buffer `buf` of `size` bytes in the local 8-bit
// encoding, cut to the whole characters that fit before the NUL.
void text_to_buffer(const QString& text, char* buf, size_t size);
