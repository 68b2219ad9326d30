/*
 * Loads the interface texts from the language file and applies them to controls. MarkKind tags a
 * control with a kind property, and Apply walks an owner's children, looking up
 * "<objectName>.Caption" or ".Hint" in the "Translations" section. SetHint and SetCaption keep the
 * tool tip, accessible description and accessible name in step. UiText reads the "Messages"
 * section from a mutex-guarded copy that SetUiTexts replaces. LoadQtCatalogue swaps Qt's own
 * translator.
 */
#include "ui/Translations.h"

#include "store/NavFile.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMutex>
#include <QTextDocument>
#include <QToolButton>
#include <QTranslator>
#include <QWidget>
#include <memory>

namespace geolark {
namespace {

constexpr char kKindProperty[] = "geolarkTextKind";
constexpr char kHintProperty[] = "geolarkHint";

// The key is the object name plus the suffix, for example "ButtonOpenFile.Hint". A missing or
// empty value gives nullopt, so the designed text stays.
std::optional<QString> Translation(const TLanguageFile& file, const QWidget* w,
                                   const char* suffix) {
  const std::string key = w->objectName().toStdString() + suffix;
  auto v = file.Value("Translations", key);
  if (!v || v->empty()) return std::nullopt;
  return QString::fromStdString(*v);
}

// Widgets with no kind or no object name are skipped. With dialogRule true, only combo boxes and
// pictures take ".Hint", and everything else is left untouched. Otherwise a button takes
// ".Caption" and then ".Hint", and a check box takes only ".Hint".
void Apply(QWidget* owner, const TLanguageFile& file, bool dialogRule) {
  const auto widgets = owner->findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    const QVariant kind = w->property(kKindProperty);
    if (!kind.isValid() || w->objectName().isEmpty()) continue;
    const auto k = static_cast<TextKind>(kind.toInt());
    const bool hintOnly = k == TextKind::ComboBox || k == TextKind::Image ||
                          (!dialogRule && (k == TextKind::CheckBox || k == TextKind::Picker));
    if (dialogRule) {
      if (hintOnly) {
        if (auto t = Translation(file, w, ".Hint")) SetHint(w, *t);
      }
      continue;
    }
    if (k == TextKind::Label || k == TextKind::GroupBox || k == TextKind::Button) {
      if (auto t = Translation(file, w, ".Caption")) SetCaption(w, *t);
    }
    if (k == TextKind::Button || hintOnly) {
      if (auto t = Translation(file, w, ".Hint")) SetHint(w, *t);
    }
  }
}

}  // namespace

void MarkKind(QWidget* widget, TextKind kind) {
  widget->setProperty(kKindProperty, static_cast<int>(kind));
}

void SetHint(QWidget* widget, const QString& hint) {
  widget->setProperty(kHintProperty, hint);
  // A tool tip that looks like markup would be rendered as rich text: give it escaped instead.
  widget->setToolTip(Qt::mightBeRichText(hint) ? QStringLiteral("<p style=\"white-space:pre\">") +
                                                     hint.toHtmlEscaped() + QStringLiteral("</p>")
                                               : hint);
  widget->setAccessibleDescription(hint);
  // The flag records that the accessible name came from a hint. A later hint may then replace it,
  // but a name set some other way is kept. SetCaption clears the flag.
  if (widget->accessibleName().isEmpty() || widget->property("geolarkNameFromHint").toBool()) {
    widget->setAccessibleName(hint);
    widget->setProperty("geolarkNameFromHint", true);
  }
}

QString Hint(const QWidget* widget) {
  const QVariant hint = widget->property(kHintProperty);
  // The stored property holds the raw hint, not the escaped tool tip. Controls never given a hint
  // fall back to their tool tip.
  return hint.isValid() ? hint.toString() : widget->toolTip();
}

void MakeLabelsPlainText(QWidget* root) {
  for (QLabel* label : root->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
}

void SetCaption(QWidget* widget, const QString& caption) {
  if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
    b->setText(caption);
    // A picture button shows a caption under its glyph.
    if (auto* t = qobject_cast<QToolButton*>(widget)) {
      t->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly
                                              : Qt::ToolButtonTextUnderIcon);
    }
  } else if (auto* l = qobject_cast<QLabel*>(widget)) {
    l->setText(caption);
  } else if (auto* g = qobject_cast<QGroupBox*>(widget)) {
    g->setTitle(caption);
  }
  // An empty caption leaves the accessible name as it was.
  if (!caption.isEmpty()) {
    widget->setAccessibleName(caption);
    widget->setProperty("geolarkNameFromHint", false);
  }
}

QString Caption(const QWidget* widget) {
  if (auto* b = qobject_cast<const QAbstractButton*>(widget)) return b->text();
  if (auto* l = qobject_cast<const QLabel*>(widget)) return l->text();
  if (auto* g = qobject_cast<const QGroupBox*>(widget)) return g->title();
  return {};
}

QString LanguageFileBaseName() {
  const int id = LanguageIdOfLocale(QLocale::system().name().toStdString());
  return QString::number(id) + ".lng";
}

QStringList LanguageFileCandidates() {
  const QString name = LanguageFileBaseName();
  const QString exeDir = QCoreApplication::applicationDirPath();
  return {QDir::current().filePath(name), exeDir + "/../share/geolark/lng/" + name,
          exeDir + "/lng/" + name};
}

bool LoadLanguageFile(TLanguageFile& file) {
  for (const QString& path : LanguageFileCandidates()) {
    const QFileInfo info(path);
    // The isFile check skips folders and missing paths. A file that exists but fails to load lets
    // the next candidate be tried.
    if (info.isFile() && file.Load(path.toStdString())) return true;
  }
  return false;
}

void ApplyTranslations(QWidget* owner, const TLanguageFile& file) {
  Apply(owner, file, false);
}

void ApplyDialogHints(QWidget* owner, const TLanguageFile& file) {
  Apply(owner, file, true);
}

namespace {

struct UiTexts {
  QMutex mutex;
  TLanguageFile file;
};

// The function-local static is built once on first use. The mutex in it is needed because UiText
// is also called from worker threads, for example to word a failure.
UiTexts& Texts() {
  static UiTexts texts;
  return texts;
}

}  // namespace

QString UiText(const char* key, const char* english) {
  UiTexts& t = Texts();
  const QMutexLocker lock(&t.mutex);
  const auto value = t.file.Value("Messages", key);
  if (!value || value->empty()) return QString::fromUtf8(english);
  // The two characters backslash and n in a file value become a real line break.
  return QString::fromStdString(*value).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

QString UiText(const UserText& text) {
  return QString::fromStdString(text.Text(
      [](const char* key, const char* english) { return UiText(key, english).toStdString(); }));
}

QString ErrorText(const std::exception& error) {
  const auto* ours = dynamic_cast<const GeolarkError*>(&error);
  // Only a GeolarkError is looked up by its message key. Any other exception shows its own what()
  // text untranslated.
  if (!ours) return QString::fromStdString(error.what());
  return UiText(ours->Message());
}

void SetUiTexts(const TLanguageFile& file) {
  UiTexts& t = Texts();
  const QMutexLocker lock(&t.mutex);
  t.file = file;
}

bool LoadQtCatalogue(const QLocale& locale) {
  // This holds the translator installed by the last successful call. It is removed and deleted
  // before the next load, so a failed load leaves no Qt catalogue installed.
  static QTranslator* loaded = nullptr;
  if (loaded) {
    QCoreApplication::removeTranslator(loaded);
    delete loaded;
    loaded = nullptr;
  }
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  loaded = translator.release();
  QCoreApplication::installTranslator(loaded);
  return true;
}

}  // namespace geolark
