// Interface texts from the language file, applied to the controls by their object names.
#pragma once

#include <QString>
#include <QStringList>
#include <exception>

#include "app/LanguageFile.h"
#include "store/UserText.h"

class QLocale;
class QWidget;

namespace geolark {

// How the language file reaches a control: which of its texts it may replace.
enum class TextKind { Label, CheckBox, Button, GroupBox, ComboBox, Picker, Image };

void MarkKind(QWidget* widget, TextKind kind);
// The hint (tool tip, also the accessible description) and caption of a control.
void SetHint(QWidget* widget, const QString& hint);
QString Hint(const QWidget* widget);
void SetCaption(QWidget* widget, const QString& caption);
QString Caption(const QWidget* widget);
// Every label under `root` shows its text as it is (Qt::PlainText): captions come from the
// language file, and values from logs, photo tags and file names; none may be read as markup.
void MakeLabelsPlainText(QWidget* root);

// The language file's name for the system language, "<id>.lng".
QString LanguageFileBaseName();
// Where the language file is looked for: the working folder first, then the program's own
// language folders (installed and in the build tree).
QStringList LanguageFileCandidates();
// Loads the first candidate that exists; false (file not loaded) when there is none.
bool LoadLanguageFile(TLanguageFile& file);

// The main window's rules: labels and group boxes take ".Caption"; buttons ".Caption" then
// ".Hint"; check boxes, combo boxes, date and time pickers and pictures ".Hint". A value replaces
// the text only when it is not empty.
void ApplyTranslations(QWidget* owner, const TLanguageFile& file);
// The parameters dialog's rule: combo boxes and pictures take ".Hint".
void ApplyDialogHints(QWidget* owner, const TLanguageFile& file);

// ---- Texts of the window a user reads ----
// Every message, caption and status text of ours has a key in the language file's "Messages"
// section; UiText answers the loaded file's value for the key, or the English text when the file
// was not loaded or gives no value. "%1", "%2" in a text take arguments (QString::arg); "\n" in
// a value is a line break. Keys the language file's design defines (MessageForCompleted, ...)
// keep their own rules in TMessageTexts.
QString UiText(const char* key, const char* english);
// A text of the core (a message with its causes, a photo's report line) in the user's language.
QString UiText(const UserText& text);
// The message of a failure in the user's language: a GeolarkError with a key by its key, any
// other by its own text.
QString ErrorText(const std::exception& error);
// Takes the texts of a language file for UiText (an unloaded file: English everywhere).
void SetUiTexts(const TLanguageFile& file);

// Loads Qt's own catalogue for `locale` (its dialogs, standard buttons, context menus), replacing
// one loaded before; false when none is installed for that language.
bool LoadQtCatalogue(const QLocale& locale);

}  // namespace geolark
