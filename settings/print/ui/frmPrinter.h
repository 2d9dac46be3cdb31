#pragma once
// The print dialog: every print request passes through it. It shows what
// will be printed, lets the user choose the printer, the target (one item
// or all), the year range of the schedule lists, the margins and the line
// width, and runs the print (or, in debug mode, the preview, the test page
// and the printer setup). Modal: the caller waits until it closes.
#include "print/PrintEngine.h"
#include "print/PrintRun.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace mk::print {
class PrinterCatalog;
class SystemPrinters;
}

namespace mk {

class frmPrintPreview;
template <class T>
class ProgramState;

class frmPrinter : public QDialog {
    Q_OBJECT
public:
    // catalog: the printers offered (the system's when null), followed by
    // a PDF file; not owned.
    explicit frmPrinter(print::PrinterCatalog* catalog = nullptr, QWidget* parent = nullptr);
    ~frmPrinter() override;

    // Prepares the dialog for one print mode and shows it modally.
    void msbShowForm(std::int16_t iPrintMode, int iNo);
    // Prepares the dialog without showing it (msbShowForm without the wait).
    void prepare(std::int16_t iPrintMode, int iNo);
    // The print run: page 0 on the printer, or page iPage into the preview.
    void msbPrint(int iPage, bool fPreview);

    std::int16_t printMode() const { return miPrintMode; }
    bool isUnloaded() const { return m_unloaded; }
    frmPrintPreview* preview() const { return m_preview; }
    // The state every opening of the dialog keeps until the program ends.
    static void resetKeptState();

    // The print engine of the program (its print state lives as long as the program).
    static print::Engine& engine();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void closeEvent(QCloseEvent* ev) override;

private:
    // What the dialog keeps from one opening to the next until the program ends.
    struct Kept {
        QString sPrinterName;       // the printer last chosen, by name (positions move)
        int miDefaultPrinter = 0;   // list position of the program's current printer
        print::PrintMargin mudtMargin{};
        int miWidthLine = 0;
        QString sKeyBuffer;         // characters typed on 中止
    };
    static ProgramState<Kept>& keptState();
    static Kept& kept();
    static constexpr int kMarginMin = 1, kMarginMax = 30, kLineMin = 1, kLineMax = 5;

    void build();
    void formLoad();
    void psbLoadPrintOption();
    void psbGetMargin();
    void psbSetPrinting(bool fEnabled);
    void cboPrinter_Click(int index);
    void cboYear_Click(int which);
    void cmdPrint_Click();
    void cmdPreview_Click();
    void cmdTest_Click(int index);
    void cmdProperty_Click();
    void cmdSave_Click();
    void cmdBack_Click();
    void cmdBack_KeyPress(QChar c);
    void optObject_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods);
    void entryChanged(QLineEdit* txt, int min, int max);
    void step(QLineEdit* txt, int delta, int min, int max);
    bool checksBeforeRun();
    // The file of the n-th document printed to the PDF file; empty: cancelled.
    QString choosePdfFile(int document);
    void unload();
    print::RunChoices choices() const;
    int yearOf(int which) const;

    std::unique_ptr<print::PrinterCatalog> m_systemPrinters;
    print::SystemPrinters* m_pageSetup = nullptr;   // the system's printers, when they are offered
    std::unique_ptr<print::PrinterCatalog> m_ownCatalog;   // the printers and the PDF file
    print::PrinterCatalog* m_catalog;
    std::int16_t miPrintMode = 0;
    int miPrintNo = 0;
    bool m_running = false;
    bool m_unloaded = false;
    frmPrintPreview* m_preview = nullptr;
    std::shared_ptr<QPrinter> m_setupPrinter;   // what the setup dialog chose, for this dialog only

public:
    QComboBox* cboPrinter = nullptr;
    QLabel* lblPrinterInfo = nullptr;
    QPushButton* cmdProperty = nullptr;
    QPushButton* cmdPreview = nullptr;
    QLabel* lblPaperSize = nullptr;
    QLabel* lblOrientation = nullptr;
    std::array<QLineEdit*, 4> txtMargin{};
    QLineEdit* txtWidthLine = nullptr;
    std::array<QWidget*, 5> upDowns{};   // updMargin_0..3, updWidthLine
    QCheckBox* chkMargin = nullptr;
    QPushButton* cmdSave = nullptr;
    std::array<QRadioButton*, 2> optMode{};
    std::array<QComboBox*, 2> cboYear{};
    std::array<QRadioButton*, 2> optObject{};
    std::array<QPushButton*, 2> cmdTest{};
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdBack = nullptr;
    QLabel* lblPrint = nullptr;
};

// Installs the dialog behind the print entry of every screen.
void registerPrintDialog();

} // namespace mk
