#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QPushButton;

// The product, its version and build date, a short notice and the way to the manual. Modal;
// Esc and Enter close it.
class TForm_About : public QDialog {
    Q_OBJECT
public:
    explicit TForm_About(QWidget* parent = nullptr);

    void lb_LinkClick();
    void b_OKClick();

    // "Build Date: " and the fixed build time as a local date (month/day/year).
    static QString buildDateText();
    // The manual the link opens: "manual.pdf" in the program's folder.
    static QString manualPath();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* Image1 = nullptr;
    QLabel* lb_ProductNameVersion = nullptr;
    QLabel* lb_Notice = nullptr;
    QLabel* lb_ReleaseDate = nullptr;
    QLabel* lb_Link = nullptr;
    QPushButton* b_OK = nullptr;
};
