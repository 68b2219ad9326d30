// Interface texts from the language file, applied to the controls by their object names.
#pragma once

#include <QString>
#include <QStringList>

#include "app/LanguageFile.h"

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

}  // namespace geolark
