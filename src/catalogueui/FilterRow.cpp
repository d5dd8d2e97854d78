/*
 * Edits the panel's filter text by mouse. A menu entry ends in addTerm(), which appends a term to
 * the text, and a click on a chip sets the text without that chip's term. Neither touches the
 * chips: refresh() rebuilds them from the panel's parsed query and has to be called once that
 * query has changed. The panel's text and query are thus the only state, and the row keeps no copy
 * of its own.
 */
#include "catalogueui/FilterRow.h"

#include "catalogue/FontQuery.h"
#include "catalogueui/FontListPanel.h"
#include "platform/FontLanguages.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

// key:value, quoted when the value holds spaces.
QString term(const QString& key, const QString& value) {
    // A colon forces quotes as well, since it also separates key and value: the folder C:/Fonts
    // becomes ordner:"C:/Fonts". Quotes inside the value are not escaped, so callers taking free
    // text must deal with them.
    const bool quote = value.contains(QLatin1Char(' ')) || value.contains(QLatin1Char(':'));
    return key + QLatin1Char(':') + (quote ? QLatin1Char('"') + value + QLatin1Char('"') : value);
}

// Languages offered in the menu (the rest through "Andere...").
const char* const kMenuLanguages[] = {
    "de", "en", "fr", "es", "it", "pt", "nl", "pl", "cs", "sk",    "hu",   "ro", "hr",
    "sl", "sv", "da", "no", "fi", "et", "lv", "lt", "tr", "el",    "ru",   "uk", "bg",
    "sr", "he", "ar", "fa", "hi", "th", "vi", "ja", "ko", "zh-cn", "zh-tw"};

} // namespace

// The panel is already asked for its folders and sets here, through fillMenu(), so it must be able
// to answer both before this row is created.
TFilterRow::TFilterRow(TFontListPanel* panel, QWidget* parent) : QWidget(parent), m_panel(panel) {
    setObjectName(QStringLiteral("pFilterChoices"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 2, 0, 2);
    lay->setSpacing(4);
    m_btnAdd = new QToolButton(this);
    m_btnAdd->setObjectName(QStringLiteral("btnFilterAdd"));
    m_btnAdd->setText(QStringLiteral("Filter"));
    m_btnAdd->setToolTip(QStringLiteral("Fügt dem Filter eine Bedingung hinzu (Installiert, Typ, "
                                        "Stil, Breite, Festbreite, Variabel, Farbe, Sprache, "
                                        "Zeichen, Ordner, Sammlung)"));
    m_btnAdd->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(m_btnAdd);
    m_menu->setObjectName(QStringLiteral("popFilterChoices"));
    m_btnAdd->setMenu(m_menu);
    // Folders and sets change: the menu is filled when it opens.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { fillMenu(); });
    lay->addWidget(m_btnAdd);
    m_chipBox = new QWidget(this);
    m_chipLayout = new QHBoxLayout(m_chipBox);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(3);
    lay->addWidget(m_chipBox, 1);
    // Filled once now as well, so that the entries exist before the menu is first opened.
    fillMenu();
}

// Reads the chips back from the layout, in display order. The stretch at the end has no widget, so
// the cast gives null and it is skipped.
QList<QToolButton*> TFilterRow::chips() const {
    QList<QToolButton*> out;
    for (int i = 0; i < m_chipLayout->count(); ++i)
        if (auto* chip = qobject_cast<QToolButton*>(m_chipLayout->itemAt(i)->widget()))
            out << chip;
    return out;
}

void TFilterRow::refresh() {
    // takeAt() hands over ownership of the layout item, which the unique_ptr frees; the widget is
    // not freed with it and needs its own deletion. The loop takes the trailing stretch out too,
    // so stretches do not pile up.
    while (QLayoutItem* taken = m_chipLayout->takeAt(0)) {
        std::unique_ptr<QLayoutItem> item(taken);
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop because a refresh may run inside the clicked
            // signal of the very chip being removed. Hiding it at once keeps the old chip from
            // showing beside the new ones until then.
            w->hide();
            w->deleteLater();
        }
    }
    // The chips follow the button in the focus chain (before the field and the list).
    QWidget* previous = m_btnAdd;
    for (const TFontQuery::TChip& c : m_panel->query().chips()) {
        auto* chip = new QToolButton(m_chipBox);
        chip->setObjectName(QStringLiteral("chipFilter"));
        chip->setText(c.caption + QStringLiteral("  ×"));
        chip->setToolTip(QStringLiteral("Entfernt \"%1\" aus dem Filter").arg(c.text));
        chip->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid palette(mid); "
                                           "border-radius: 8px; padding: 1px 6px; "
                                           "background: palette(alternate-base); }"));
        // The handler outlives this loop, so it holds its own copy of the term's text. The query
        // is read at the click, so terms added in the meantime are kept.
        const QString text = c.text;
        connect(chip, &QToolButton::clicked, this,
                [this, text] { m_panel->setFilterText(m_panel->query().without(text)); });
        m_chipLayout->addWidget(chip);
        QWidget::setTabOrder(previous, chip);
        previous = chip;
    }
    // Takes up the spare width, so the chips stay together at the left.
    m_chipLayout->addStretch(1);
}

// With "arial" in the field, adding typ:otf gives "arial typ:otf"; an empty or blank field gives
// just the term. The term is appended as it is, without checking whether it is there already, so
// values with spaces must come quoted, as term() does it.
void TFilterRow::addTerm(const QString& t) {
    QString text = m_panel->filterText().trimmed();
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    m_panel->setFilterText(text + t);
}

void TFilterRow::fillMenu() {
    m_menu->clear();
    // Makes an entry whose visible caption and query term are independent. The term is captured by
    // value because the action fires long after fillMenu() has returned.
    auto add = [this](QMenu* menu, const QString& caption, const QString& t) {
        QAction* a = menu->addAction(caption);
        connect(a, &QAction::triggered, this, [this, t] { addTerm(t); });
    };
    QMenu* installed = m_menu->addMenu(QStringLiteral("Installiert"));
    add(installed, QStringLiteral("Ja"), QStringLiteral("installiert:ja"));
    add(installed, QStringLiteral("Nein"), QStringLiteral("installiert:nein"));
    QMenu* type = m_menu->addMenu(QStringLiteral("Typ"));
    add(type, QStringLiteral("TrueType"), QStringLiteral("typ:ttf"));
    add(type, QStringLiteral("OpenType"), QStringLiteral("typ:otf"));
    add(type, QStringLiteral("Type 1"), QStringLiteral("typ:type1"));
    QMenu* style = m_menu->addMenu(QStringLiteral("Stil"));
    add(style, QStringLiteral("Kursiv"), QStringLiteral("kursiv"));
    add(style, QStringLiteral("Fett"), QStringLiteral("fett"));
    add(style, QStringLiteral("Normal"), QStringLiteral("stil:normal"));
    QMenu* weight = style->addMenu(QStringLiteral("Strichstärke"));
    const char* weights[] = {"Dünn",     "Extraleicht", "Leicht",    "Normal", "Mittel",
                             "Halbfett", "Fett",        "Extrafett", "Schwarz"};
    // The position in the array determines the number, so the order of the names matters: index 3
    // gives "400 – Normal" and the term gewicht:400.
    for (int i = 0; i < 9; ++i)
        add(weight, QStringLiteral("%1 – %2").arg((i + 1) * 100).arg(QString::fromUtf8(weights[i])),
            QStringLiteral("gewicht:%1").arg((i + 1) * 100));
    QMenu* width = m_menu->addMenu(QStringLiteral("Breite"));
    const char* widths[] = {"Ultraschmal", "Extraschmal", "Schmal",     "Halbschmal", "Normal",
                            "Halbbreit",   "Breit",       "Extrabreit", "Ultrabreit"};
    // Here the scale runs from 1 to 9: index 4 gives "5 – Normal" and the term breite:5.
    for (int i = 0; i < 9; ++i)
        add(width, QStringLiteral("%1 – %2").arg(i + 1).arg(QString::fromUtf8(widths[i])),
            QStringLiteral("breite:%1").arg(i + 1));
    add(m_menu, QStringLiteral("Festbreite"), QStringLiteral("mono"));
    add(m_menu, QStringLiteral("Variabel"), QStringLiteral("variabel"));
    add(m_menu, QStringLiteral("Farbe"), QStringLiteral("farbe"));
    QMenu* language = m_menu->addMenu(QStringLiteral("Sprache"));
    std::vector<std::pair<QString, QString>> langs;
    for (const char* code : kMenuLanguages)
        langs.emplace_back(FontLanguages::germanName(QLatin1String(code)), QLatin1String(code));
    // Sorted by the German name under the user's locale rather than by code, so the order of
    // kMenuLanguages does not show in the menu.
    std::sort(langs.begin(), langs.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    for (const auto& [name, code] : langs)
        add(language, name, QStringLiteral("sprache:") + code);
    language->addSeparator();
    QAction* other = language->addAction(QStringLiteral("Andere..."));
    connect(other, &QAction::triggered, this, [this] {
        bool ok = false;
        const QString v = QInputDialog::getText(
            this, QStringLiteral("Sprache"),
            QStringLiteral("Sprachcode (etwa hu, el, zh-cn) oder Name der Sprache:"),
            QLineEdit::Normal, QString(), &ok);
        // Cancelling or entering only blanks leaves the filter alone. The input may be a name with
        // spaces, so it goes through term(), unlike the fixed codes above.
        if (ok && !v.trimmed().isEmpty())
            addTerm(term(QStringLiteral("sprache"), v.trimmed()));
    });
    QAction* chars = m_menu->addAction(QStringLiteral("enthält Zeichen..."));
    connect(chars, &QAction::triggered, this, [this] {
        bool ok = false;
        const QString v = QInputDialog::getText(
            this, QStringLiteral("enthält Zeichen"),
            QStringLiteral("Zeichen, die jede Schrift haben soll (etwa őű oder U+20BF):"),
            QLineEdit::Normal, QString(), &ok);
        if (!ok || v.trimmed().isEmpty())
            return;
        // A quotation mark in the value would clash with the quotes term() puts around it, so the
        // input is turned down with a hint to use the code point notation.
        if (v.contains(QLatin1Char('"')))
            QMessageBox::information(this, QStringLiteral("enthält Zeichen"),
                                     QStringLiteral("Ein Anführungszeichen geben Sie als "
                                                    "U+0022 ein."));
        else
            addTerm(term(QStringLiteral("enthält"), v.trimmed()));
    });
    QMenu* folders = m_menu->addMenu(QStringLiteral("Ordner"));
    for (const auto& dir : m_panel->FontDirList())
        add(folders, dir->Directory(), term(QStringLiteral("ordner"), dir->Directory()));
    // With no folders the submenu would open empty, so it is greyed out; the sets below are
    // treated the same way.
    folders->setEnabled(!folders->isEmpty());
    QMenu* sets = m_menu->addMenu(QStringLiteral("Sammlung"));
    // Qt reads a single & in a caption as a shortcut mark, so it is doubled there, while the term
    // keeps the real name: the set "Serif & Co" gets the caption "Serif && Co" but the term
    // sammlung:"Serif & Co".
    for (const TFontSet& set : m_panel->fontSets().sets())
        add(sets, QString(set.name).replace(QLatin1Char('&'), QStringLiteral("&&")),
            term(QStringLiteral("sammlung"), set.name));
    sets->setEnabled(!sets->isEmpty());
}
