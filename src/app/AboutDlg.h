#pragma once
// "Info über...": the program's name, version and maker.
#include <QDialog>

class TAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDlg(QWidget* parent = nullptr);
};
