/*
 * Builds the whole dialog in its constructor: an icon beside a column of texts, with an OK button
 * below; the labels and buttons are children of the dialog, which deletes them.
 */
#include "app/AboutDlg.h"

#include "app/AppSetup.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

TAboutDlg::TAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutDlg"));
    setWindowTitle(QStringLiteral("Info über ") + QLatin1String(kProductName));

    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/glyphmoor.svg")).pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);

    auto* title = new QLabel(QLatin1String(kProductName), this);
    title->setObjectName(QStringLiteral("lProduct"));
    QFont big = title->font();
    // Scales the inherited size, so the title follows the user's font setting: 10 pt becomes 16
    // pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    title->setFont(big);
    auto* version = new QLabel(QStringLiteral("Version ") + QLatin1String(kProductVersion), this);
    version->setObjectName(QStringLiteral("lVersion"));
    auto* text = new QLabel(QStringLiteral("Schriften ansehen, vergleichen, installieren und "
                                           "drucken.\n\n© Tavelin"),
                            this);
    text->setWordWrap(true);

    // Created without a parent; addLayout below hands it to the row, and the row in turn to the
    // dialog's layout.
    auto* column = new QVBoxLayout;
    column->addWidget(title);
    column->addWidget(version);
    column->addSpacing(8);
    column->addWidget(text);
    // Takes up spare height, so the texts stay at the top beside the top-aligned icon.
    column->addStretch(1);

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addSpacing(12);
    row->addLayout(column, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // The wrapped text could otherwise be squeezed into a narrow, tall column.
    setMinimumWidth(360);
}
