#include "frmPrinter.h"

#include "frmPrintPreview.h"

#include "Database.h"
#include "ErrorReport.h"
#include "FileHelpers.h"
#include "Globals.h"
#include "HtmlHelp.h"
#include "MsgBox.h"
#include "Options.h"
#include "PageSinks.h"
#include "PlainBox.h"
#include "PrintTitles.h"
#include "ProjectFile.h"
#include "TextInput.h"
#include "UiPort.h"
#include "WidthConvert.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace mk {

using namespace print;

namespace {

// What the dialog keeps from one opening to the next until the program ends.
struct Kept {
    QString sPrinterName;       // the printer last chosen, by name (positions move)
    int miDefaultPrinter = 0;   // list position of the program's current printer
    PrintMargin mudtMargin{};
    int miWidthLine = 0;
    QString sKeyBuffer;         // characters typed on 中止
};
Kept& kept()
{
    static Kept k;
    return k;
}

// The options of tblOption the dialog reads, in index order, with defaults.
struct OptionItem {
    const QString* item;
    int defaultValue;
};
const OptionItem kOptions[8] = {
    {&opt::kMarginLeft, 25}, {&opt::kMarginRight, 15}, {&opt::kMarginTop, 15},   {&opt::kMarginBottom, 15},
    {&opt::kLineWidth, 4},   {&opt::kPaperWidth, 210}, {&opt::kPaperHeight, 297}, {&opt::kPaperSize, 9},
};

constexpr int kMarginMin = 1, kMarginMax = 30, kLineMin = 1, kLineMax = 5;

// The leading number of an entry, to the nearest integer.
int numberOf(const QString& s) { return static_cast<int>(std::nearbyint(leadingNumber(s))); }

QString debugCode()
{
    try {
        sql::Database db;
        db.open(gsAppPath + kMasterDbName, sql::Database::Mode::ReadOnly);
        sql::Statement st = db.prepare(QStringLiteral("SELECT fldOptionValue FROM tblOption WHERE fldOptionItem = ?1"));
        st.bind(1, opt::kDebugCode);
        if (st.step())
            return st.columnText(0).trimmed();
    } catch (const sql::Error&) {
    }
    return {};
}

} // namespace

Engine& frmPrinter::engine()
{
    static Engine e;
    return e;
}

void frmPrinter::resetKeptState() { kept() = Kept{}; }

frmPrinter::frmPrinter(PrinterCatalog* catalog, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    if (!catalog) {
        m_systemPrinters = std::make_unique<SystemPrinters>();
        catalog = m_systemPrinters.get();
    }
    m_ownCatalog = std::make_unique<PrintersAndPdfFile>(*catalog, [this](int n) { return choosePdfFile(n); });
    m_catalog = m_ownCatalog.get();
    setObjectName(QStringLiteral("frmPrinter"));
    setModal(true);
    build();
}

frmPrinter::~frmPrinter() = default;

void frmPrinter::build()
{
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto* col = new QVBoxLayout(this);

    auto* fraPrinter = new QGroupBox(QStringLiteral("ﾌﾟﾘﾝﾀ"), this);
    named(fraPrinter, "fraPrinter");
    auto* gp = new QGridLayout(fraPrinter);
    gp->addWidget(named(new QLabel(QStringLiteral("プリンタ名：")), "lblPrinterName"), 0, 0);
    cboPrinter = new QComboBox;
    named(cboPrinter, "cboPrinter");
    cboPrinter->setToolTip(QStringLiteral("印刷するプリンタを選択してください。"));
    cboPrinter->setMinimumWidth(240);
    gp->addWidget(cboPrinter, 0, 1);
    cmdProperty = new QPushButton(QStringLiteral("ﾌﾟﾛﾊﾟﾃｨ"));
    named(cmdProperty, "cmdProperty");
    gp->addWidget(cmdProperty, 0, 2);
    gp->addWidget(named(new QLabel(QStringLiteral("場所：")), "lblPrinter"), 1, 0);
    lblPrinterInfo = new QLabel;
    named(lblPrinterInfo, "lblPrinterInfo");
    gp->addWidget(lblPrinterInfo, 1, 1);
    cmdPreview = new QPushButton(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
    named(cmdPreview, "cmdPreview");
    gp->addWidget(cmdPreview, 1, 2);
    gp->setColumnStretch(1, 1);
    col->addWidget(fraPrinter);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* fraPaper = new QGroupBox(QStringLiteral("用紙"));
    named(fraPaper, "fraPaper");
    auto* gpp = new QGridLayout(fraPaper);
    gpp->addWidget(named(new QLabel(QStringLiteral("用紙サイズ：")), "lblPaper_0"), 0, 0);
    lblPaperSize = new QLabel;
    named(lblPaperSize, "lblPaperSize");
    gpp->addWidget(lblPaperSize, 0, 1);
    gpp->addWidget(named(new QLabel(QStringLiteral("印刷方向：")), "lblPaper_1"), 1, 0);
    lblOrientation = new QLabel(kPortrait);
    named(lblOrientation, "lblOrientation");
    gpp->addWidget(lblOrientation, 1, 1);
    gpp->setColumnStretch(1, 1);
    left->addWidget(fraPaper);

    auto* fraMargin = new QGroupBox(QStringLiteral("余白"));
    named(fraMargin, "fraMargin");
    auto* gm = new QGridLayout(fraMargin);
    auto entry = [&](QLineEdit*& txt, const QString& name, const QString& updName, int min, int max) {
        txt = new QLineEdit;
        txt->setObjectName(name);
        txt->setFixedWidth(36);
        txt->setAlignment(Qt::AlignRight);
        txt->setMaxLength(3);
        txt->installEventFilter(this);
        connect(txt, &QLineEdit::textChanged, this, [this, txt, min, max] { entryChanged(txt, min, max); });
        auto* upd = new QWidget;
        upd->setObjectName(updName);
        auto* v = new QVBoxLayout(upd);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        for (int d : {+1, -1}) {
            auto* b = new QToolButton;
            b->setArrowType(d > 0 ? Qt::UpArrow : Qt::DownArrow);
            b->setFixedSize(16, 11);
            b->setAutoRepeat(true);
            connect(b, &QToolButton::clicked, this, [this, txt, d, min, max] { step(txt, d, min, max); });
            v->addWidget(b);
        }
        auto* h = new QHBoxLayout;
        h->setSpacing(1);
        h->addWidget(txt);
        h->addWidget(upd);
        return std::make_pair(h, upd);
    };
    const char16_t* sides[4] = {u"左", u"上", u"右", u"下"};
    for (int i = 0; i < 4; ++i) {
        auto [h, upd] = entry(txtMargin[i], QStringLiteral("txtMargin_%1").arg(i), QStringLiteral("updMargin_%1").arg(i),
                              kMarginMin, kMarginMax);
        upDowns[i] = upd;
        const int r = i % 2, c = (i / 2) * 3;
        gm->addWidget(new QLabel(QString::fromUtf16(sides[i])), r, c);
        gm->addLayout(h, r, c + 1);
        gm->addWidget(new QLabel(QStringLiteral("mm")), r, c + 2);
    }
    auto [hw, updw] = entry(txtWidthLine, QStringLiteral("txtWidthLine"), QStringLiteral("updWidthLine"), kLineMin,
                            kLineMax);
    upDowns[4] = updw;
    gm->addWidget(new QLabel(QStringLiteral("線の太さ：")), 2, 0, 1, 1);
    gm->addLayout(hw, 2, 1);
    chkMargin = new QCheckBox;
    named(chkMargin, "chkMargin");
    gm->addWidget(chkMargin, 2, 3);
    cmdSave = new QPushButton(QStringLiteral("保存"));
    named(cmdSave, "cmdSave");
    gm->addWidget(cmdSave, 2, 4, 1, 2);
    left->addWidget(fraMargin);
    middle->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* fraPrintRange = new QGroupBox(QStringLiteral("印刷範囲"));
    named(fraPrintRange, "fraPrintRange");
    auto* gr = new QGridLayout(fraPrintRange);
    optMode[0] = new QRadioButton(QStringLiteral("今年１年間のスケジュール"));
    optMode[1] = new QRadioButton(QStringLiteral("指定"));
    named(optMode[0], "optMode_0");
    named(optMode[1], "optMode_1");
    gr->addWidget(optMode[0], 0, 0, 1, 4);
    gr->addWidget(optMode[1], 1, 0);
    for (int i = 0; i < 2; ++i) {
        cboYear[i] = new QComboBox;
        named(cboYear[i], i == 0 ? "cboYear_0" : "cboYear_1");
        gr->addWidget(cboYear[i], 2 + i, 1);
        gr->addWidget(new QLabel(i == 0 ? QStringLiteral("から") : QStringLiteral("まで")), 2 + i, 2);
        connect(cboYear[i], &QComboBox::activated, this, [this, i] { cboYear_Click(i); });
    }
    gr->setColumnStretch(3, 1);
    right->addWidget(fraPrintRange);

    auto* fraPrintObject = new QGroupBox(QStringLiteral("印刷対象"));
    named(fraPrintObject, "fraPrintObject");
    auto* go = new QVBoxLayout(fraPrintObject);
    for (int i = 0; i < 2; ++i) {
        optObject[i] = new QRadioButton;
        named(optObject[i], i == 0 ? "optObject_0" : "optObject_1");
        go->addWidget(optObject[i]);
    }
    optObject[0]->installEventFilter(this);
    right->addWidget(fraPrintObject);
    middle->addLayout(right, 1);
    col->addLayout(middle);

    lblPrint = new QLabel;
    named(lblPrint, "lblPrint");
    lblPrint->hide();
    col->addWidget(lblPrint);

    auto* buttons = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        cmdTest[i] = new QPushButton(i == 0 ? QStringLiteral("ﾃｽﾄ印刷（縦）") : QStringLiteral("ﾃｽﾄ印刷（横）"));
        named(cmdTest[i], i == 0 ? "cmdTest_0" : "cmdTest_1");
        buttons->addWidget(cmdTest[i]);
        connect(cmdTest[i], &QPushButton::clicked, this, [this, i] { cmdTest_Click(i); });
    }
    buttons->addStretch(1);
    cmdHelp = new QPushButton(QStringLiteral("ヘルプ"));
    named(cmdHelp, "cmdHelp");
    cmdHelp->setToolTip(QStringLiteral("この画面に関する説明を表示します。"));
    cmdPrint = new QPushButton(QStringLiteral("印刷"));
    named(cmdPrint, "cmdPrint");
    cmdPrint->setToolTip(QStringLiteral("印刷を開始します。"));
    cmdPrint->setDefault(true);
    cmdBack = new QPushButton(QStringLiteral("中止"));
    named(cmdBack, "cmdBack");
    cmdBack->setToolTip(QStringLiteral("印刷を中止します。"));
    cmdBack->installEventFilter(this);
    for (QPushButton* b : {cmdHelp, cmdPrint, cmdBack}) {
        b->setMinimumWidth(80);
        buttons->addWidget(b);
    }
    col->addLayout(buttons);

    for (QWidget* w : std::initializer_list<QWidget*>{cmdProperty, cmdPreview, chkMargin, cmdTest[0], cmdTest[1], cmdSave})
        w->setVisible(false);

    connect(cboPrinter, &QComboBox::currentIndexChanged, this, &frmPrinter::cboPrinter_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmPrinter::cmdPrint_Click);
    connect(cmdPreview, &QPushButton::clicked, this, &frmPrinter::cmdPreview_Click);
    connect(cmdProperty, &QPushButton::clicked, this, &frmPrinter::cmdProperty_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmPrinter::cmdSave_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmPrinter::cmdBack_Click);
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        gsbShowHelp(parentWidget() ? parentWidget()->window() : this, 35);
    });
}

void frmPrinter::formLoad()
{
    setEnabled(false);
    Kept& k = kept();
    const QStringList names = m_catalog->names();
    {
        const QSignalBlocker block(cboPrinter);
        cboPrinter->clear();
        cboPrinter->addItems(names);
    }
    const QString current = m_catalog->currentName();
    for (int i = 0; i < names.size(); ++i)
        if (names[i] == current)
            k.miDefaultPrinter = i;   // with duplicate names the last one wins
    const int chosen = k.sPrinterName.isEmpty() ? -1 : static_cast<int>(names.lastIndexOf(k.sPrinterName));
    const int pick = chosen >= 0 ? chosen : k.miDefaultPrinter;
    if (pick >= 0 && pick < names.size()) {
        cboPrinter->setCurrentIndex(pick);
        cboPrinter_Click(pick);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{cmdProperty, cmdPreview, chkMargin, cmdTest[0], cmdTest[1], cmdSave})
        w->setVisible(gfDebug);
    setWindowTitle(QStringLiteral("印刷 - "));
    psbLoadPrintOption();

    const int y = currentYear();
    for (QComboBox* c : cboYear) {
        c->clear();
        for (int i = 0; i <= 4; ++i)
            c->addItem(toFullWidth(QString::number(y + i)) + QStringLiteral("年"));
        c->setCurrentIndex(0);
    }
    optObject[0]->setText(QStringLiteral("日曜日スケジュールのみ"));
    optObject[0]->setToolTip(QStringLiteral("日曜日スケジュールの一覧表を印刷します。"));
    optObject[1]->setText(QStringLiteral("曜日スケジュール"));
    optObject[1]->setToolTip(QStringLiteral("登録されているすべての曜日スケジュールの一覧表を印刷します。"));
    for (QWidget* w : std::initializer_list<QWidget*>{optObject[0], optObject[1], optMode[0], optMode[1], cboYear[0],
                                                      cboYear[1]})
        w->setEnabled(false);
    lblOrientation->setText(kPortrait);
    setEnabled(true);
}

void frmPrinter::psbLoadPrintOption()
{
    Kept& k = kept();
    int v[8] = {k.mudtMargin.iMarginLeft, k.mudtMargin.iMarginRight, k.mudtMargin.iMarginTop,
                k.mudtMargin.iMarginBottom, k.miWidthLine, 0, 0, 0};
    sql::Database db;
    gsbOpenDataBase(db, gsAppPath + kMasterDbName);
    if (db.isOpen()) {
        try {
            for (int i = 0; i < 8; ++i) {
                if (v[i] != 0)
                    continue;
                const OptionItem& o = kOptions[i];
                sql::Statement st = db.prepare(QStringLiteral("SELECT fldOptionValue FROM tblOption WHERE fldOptionItem = ?1"));
                st.bind(1, *o.item);
                if (!st.step()) {
                    db.exec(QStringLiteral("INSERT INTO tblOption (fldOptionItem, fldOptionValue) VALUES (?1, ?2)"), *o.item,
                            QString::number(o.defaultValue));
                    v[i] = o.defaultValue;
                    continue;
                }
                const int n = st.isNull(0) ? 0 : numberOf(st.columnText(0));
                st = sql::Statement();
                if (n != 0) {
                    v[i] = n;
                } else {
                    // Empty, zero or no number: the default, written back.
                    db.exec(QStringLiteral("UPDATE tblOption SET fldOptionValue = ?1 WHERE fldOptionItem = ?2"),
                            QString::number(o.defaultValue), *o.item);
                    v[i] = o.defaultValue;
                }
            }
        } catch (const sql::Error& e) {
            gsbErrorMsg(QString(), false, {1000, e.message()});
        }
        db.close();
    }
    for (int i = 0; i < 8; ++i)
        if (v[i] == 0)
            v[i] = kOptions[i].defaultValue;
    txtMargin[0]->setText(QString::number(v[0]));
    txtMargin[2]->setText(QString::number(v[1]));
    txtMargin[1]->setText(QString::number(v[2]));
    txtMargin[3]->setText(QString::number(v[3]));
    txtWidthLine->setText(QString::number(v[4]));
    lblPaperSize->setText(engine().pfnsSetPaperSize(v[7], v[5], v[6]));
}

void frmPrinter::psbGetMargin()
{
    Kept& k = kept();
    k.mudtMargin.iMarginLeft = numberOf(txtMargin[0]->text());
    k.mudtMargin.iMarginTop = numberOf(txtMargin[1]->text());
    k.mudtMargin.iMarginRight = numberOf(txtMargin[2]->text());
    k.mudtMargin.iMarginBottom = numberOf(txtMargin[3]->text());
    k.miWidthLine = numberOf(txtWidthLine->text());
}

void frmPrinter::prepare(std::int16_t iPrintMode, int iNo)
{
    ui().setBusy(true);
    ui().processEvents();
    formLoad();
    setEnabled(false);
    miPrintMode = iPrintMode;
    miPrintNo = iNo;
    if (!isPrintableMode(iPrintMode)) {
        ui().setBusy(false);
        gsbErrorMsg(QStringLiteral("印刷モードエラー（frmPrinter_msbShowForm）"), true);
        return;
    }
    setWindowTitle((gfShowNumber ? QStringLiteral("17.印刷 - ") : QStringLiteral("印刷 - "))
                   + pfnvGetListTitle(iPrintMode, 0));

    const QString t = pfnvGetListTitle(iPrintMode, iNo);
    auto options = [&](const QString& cap0, const QString& tip0, const QString& cap1, const QString& tip1) {
        optObject[0]->setText(cap0);
        optObject[0]->setToolTip(tip0);
        optObject[1]->setText(cap1);
        optObject[1]->setToolTip(tip1);
        optObject[0]->setEnabled(true);
        optObject[1]->setEnabled(true);
    };
    auto itemAndAll = [&](const QString& x) {
        options(t + QStringLiteral("のみ"), t + QStringLiteral("の一覧表を印刷します。"), QStringLiteral("すべての") + x,
                QStringLiteral("登録されているすべての") + x + QStringLiteral("の一覧表を印刷します。"));
    };
    switch (iPrintMode) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        options(t + QStringLiteral("のみ"), t + QStringLiteral("の一覧表を印刷します。"), QStringLiteral("すべての設定"),
                QStringLiteral("すべての設定の一覧表を印刷します。"));
        break;
    case 12: itemAndAll(QStringLiteral("選択転送")); break;
    case 13: itemAndAll(QStringLiteral("ツリー転送")); break;
    case 19:
        if (gfDebug)
            options(QStringLiteral("カレンダー形式"), QStringLiteral("年間スケジュールをカレンダー形式で印刷します。"),
                    QStringLiteral("スケジュール形式"), QStringLiteral("年間スケジュールをスケジュール形式で印刷します。"));
        break;
    case 23:
    case 25: itemAndAll(pfnvGetListTitle(iPrintMode, 0)); break;
    case 26:
        options(t + QStringLiteral("のみ"), t + QStringLiteral("の一覧表を印刷します。"), QStringLiteral("すべてのメッセージ"),
                QStringLiteral("すべてのメッセージの一覧表を印刷します。"));
        break;
    default: break;
    }
    optObject[0]->setChecked(true);
    const bool range = iPrintMode == 18 || iPrintMode == 19;
    for (QWidget* w : std::initializer_list<QWidget*>{optMode[0], optMode[1], cboYear[0], cboYear[1]})
        w->setEnabled(range);
    optMode[0]->setChecked(true);
    if (iPrintMode == 1)
        cmdPreview->setEnabled(false);
    if (iPrintMode == 19 || iPrintMode == 26)
        lblOrientation->setText(kLandscape);
    ui().setBusy(false);
    ui().processEvents();
    setEnabled(true);
    adjustSize();
}

void frmPrinter::msbShowForm(std::int16_t iPrintMode, int iNo)
{
    prepare(iPrintMode, iNo);
    if (!isPrintableMode(iPrintMode))
        return;
    exec();
}

// --- entries -------------------------------------------------------------------

void frmPrinter::entryChanged(QLineEdit* txt, int min, int max)
{
    const QString clamped = gfnsLimitNumText(txt->text(), static_cast<int16_t>(min), static_cast<int16_t>(max));
    if (clamped != txt->text()) {
        ui().beep();
        txt->setText(clamped);
        txt->selectAll();
    }
}

void frmPrinter::step(QLineEdit* txt, int delta, int min, int max)
{
    const int v = std::clamp(numberOf(txt->text()) + delta, min, max);
    txt->setText(QString::number(v));
}

bool frmPrinter::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(ev);
        if (obj == cmdBack) {
            if (key->key() == Qt::Key_Backspace)
                cmdBack_KeyPress(QChar(kKeyBackspace));
            else if (!key->text().isEmpty() && key->text().at(0).isPrint())
                cmdBack_KeyPress(key->text().at(0));
            return false;
        }
        if (auto* txt = qobject_cast<QLineEdit*>(obj); txt && !key->text().isEmpty()) {
            const int code = key->text().at(0).unicode();
            if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab
                || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape)
                return false;
            const int k = gfniNumKeyFilter(code);
            if (k == 0)
                return true;
            if (k != code) {
                txt->insert(QString(QChar(k)));
                return true;
            }
        }
    } else if (ev->type() == QEvent::FocusIn) {
        if (auto* txt = qobject_cast<QLineEdit*>(obj))
            QTimer::singleShot(0, txt, [txt] { txt->selectAll(); });
    } else if (ev->type() == QEvent::MouseButtonRelease && obj == optObject[0]) {
        auto* m = static_cast<QMouseEvent*>(ev);
        optObject_MouseUp(m->button(), m->modifiers());
    }
    return QDialog::eventFilter(obj, ev);
}

void frmPrinter::keyPressEvent(QKeyEvent* ev)
{
    // No close box: Esc does not close the dialog, only 中止 does.
    if (ev->key() == Qt::Key_Escape) {
        ev->accept();
        return;
    }
    QDialog::keyPressEvent(ev);
}

void frmPrinter::closeEvent(QCloseEvent* ev)
{
    if (!m_unloaded) {
        ev->ignore();
        return;
    }
    QDialog::closeEvent(ev);
}

// --- choices -------------------------------------------------------------------

void frmPrinter::cboPrinter_Click(int index)
{
    kept().sPrinterName = cboPrinter->itemText(index);
    lblPrinterInfo->setText(m_catalog->port(index));
    m_setupPrinter.reset();
}

void frmPrinter::cboYear_Click(int which)
{
    optMode[1]->setChecked(true);
    if (cboYear[1]->currentIndex() < cboYear[0]->currentIndex())
        cboYear[1 - which]->setCurrentIndex(cboYear[which]->currentIndex());
}

int frmPrinter::yearOf(int which) const { return numberOf(toHalfWidth(cboYear[which]->currentText())); }

void frmPrinter::optObject_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    if (button != Qt::RightButton || mods != (Qt::ShiftModifier | Qt::ControlModifier))
        return;
    if (miPrintMode == 19) {
        optObject[0]->setText(QStringLiteral("カレンダー形式（縮小）"));
        miPrintMode = 119;
    } else if (miPrintMode == 119) {
        optObject[0]->setText(QStringLiteral("カレンダー形式"));
        miPrintMode = 19;
    }
}

RunChoices frmPrinter::choices() const
{
    RunChoices c;
    c.printMode = miPrintMode;
    c.printNo = miPrintNo;
    c.firstObject = optObject[0]->isChecked();
    c.thisYearOnly = optMode[0]->isChecked();
    c.yearFrom = yearOf(0);
    c.yearTo = yearOf(1);
    c.orientation = lblOrientation->text();
    c.margin = kept().mudtMargin;
    c.lineWidth = kept().miWidthLine;
    c.marginFrame = chkMargin->isChecked();
    c.entryTexts = {txtMargin[0]->text(), txtMargin[1]->text(), txtMargin[2]->text(), txtMargin[3]->text(),
                    txtWidthLine->text()};
    return c;
}

bool frmPrinter::checksBeforeRun()
{
    if (cboPrinter->currentText().isEmpty()) {
        ui().messageBox(plainBox(QStringLiteral("プリンターを選択してください。"), MsgIcon::Critical));
        return false;
    }
    if (optMode[1]->isChecked() && yearOf(0) > yearOf(1)) {
        gfniMsgBox(117);
        return false;
    }
    return true;
}

// --- buttons -------------------------------------------------------------------

void frmPrinter::cmdPrint_Click()
{
    if (checksBeforeRun())
        msbPrint(0, false);
}

void frmPrinter::cmdPreview_Click()
{
    if (checksBeforeRun())
        msbPrint(1, true);
}

void frmPrinter::cmdTest_Click(int index)
{
    if (cboPrinter->currentText().isEmpty()) {
        ui().messageBox(plainBox(QStringLiteral("プリンターを選択してください。"), MsgIcon::Critical));
        return;
    }
    const QString orientation = lblOrientation->text();
    const std::int16_t mode = miPrintMode;
    miPrintMode = 0;
    lblOrientation->setText(index == 0 ? kPortrait : kLandscape);
    msbPrint(0, false);
    if (!m_unloaded) {
        miPrintMode = mode;
        lblOrientation->setText(orientation);
    }
}

void frmPrinter::cmdProperty_Click()
{
    // The setup is this dialog's own: the run takes it over, the system's
    // printer defaults stay as they are.
    const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
    const int i = cboPrinter->currentIndex();
    if (i < 0 || i >= all.size())
        return;
    if (!m_setupPrinter)
        m_setupPrinter = std::make_unique<QPrinter>(all.at(i));
    QPageSetupDialog dlg(m_setupPrinter.get(), this);
    dlg.exec();
}

void frmPrinter::cmdSave_Click()
{
    const int answer = ui().messageBox(
        plainBox(QStringLiteral("余白欄の設定を保存しますか？\n保存すると次回起動から初期値が変更されます。"), MsgIcon::Question,
            MsgButtons::YesNo, vbYes));
    if (answer != vbYes)
        return;
    ui().setBusy(true);
    sql::Database db;
    gsbOpenDataBase(db, gsAppPath + kMasterDbName);
    if (db.isOpen()) {
        const std::pair<const QString*, QLineEdit*> items[] = {
            {&opt::kMarginLeft, txtMargin[0]}, {&opt::kMarginRight, txtMargin[2]}, {&opt::kMarginTop, txtMargin[1]},
            {&opt::kMarginBottom, txtMargin[3]}, {&opt::kLineWidth, txtWidthLine}};
        try {
            for (const auto& [item, txt] : items)
                db.exec(QStringLiteral("UPDATE tblOption SET fldOptionValue = ?1 WHERE fldOptionItem = ?2"),
                        QString::number(numberOf(txt->text())), *item);
        } catch (const sql::Error& e) {
            gsbErrorMsg(QString(), false, {1000, e.message()});
        }
        db.close();
    }
    ui().setBusy(false);
}

void frmPrinter::cmdBack_Click()
{
    if (cmdPrint->isEnabled() && !m_running) {
        unload();
        return;
    }
    engine().psbCancelPrint();
}

void frmPrinter::cmdBack_KeyPress(QChar c)
{
    QString& buf = kept().sKeyBuffer;
    if (c.unicode() == kKeyBackspace || gfDebug) {
        buf.clear();
        return;
    }
    buf.append(c);
    const QString code = debugCode();
    if (!code.isEmpty() && buf == code) {
        const int answer = ui().messageBox(plainBox(QStringLiteral("デバッグモードにしますか？\n※サービスマン以外は操作しないでください。"),
                                               MsgIcon::None, MsgButtons::YesNo, vbNo));
        if (answer == vbYes) {
            cmdPreview->setVisible(true);
            cmdProperty->setVisible(true);
            buf.clear();
        }
    }
    if (buf.size() > code.size())
        buf.clear();
}

// --- the run -------------------------------------------------------------------

QString frmPrinter::choosePdfFile(int document)
{
    QString name = pfnvGetListTitle(miPrintMode, miPrintNo);
    if (name.isEmpty())
        name = QStringLiteral("MK586ENL");
    if (document > 1)
        name += QStringLiteral("-%1").arg(document);
    FileDialogRequest req;
    req.caption = QStringLiteral("PDF ファイルに出力");
    req.directory = fileDialogFolder();
    req.fileName = name.replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral(".pdf");
    req.filter = QStringLiteral("PDF ファイル (*.pdf)");
    req.defaultSuffix = QStringLiteral("pdf");
    const QString path = ui().saveFileName(req);
    if (!path.isEmpty())
        rememberFileDialogFolder(path);
    return path;
}

void frmPrinter::psbSetPrinting(bool fEnabled)
{
    if (fEnabled)
        lblPrint->hide();
    ui().setBusy(!fEnabled);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdPrint, cmdHelp, cmdPreview, cmdProperty, cboPrinter, cmdSave,
                                                      cmdTest[0], cmdTest[1], chkMargin, txtMargin[0], txtMargin[1],
                                                      txtMargin[2], txtMargin[3], upDowns[0], upDowns[1], upDowns[2],
                                                      upDowns[3], txtWidthLine, upDowns[4]})
        w->setEnabled(fEnabled);
    if (fEnabled && miPrintMode == 1)
        cmdPreview->setEnabled(false);
    ui().processEvents();
}

void frmPrinter::unload()
{
    psbGetMargin();
    setEnabled(false);
    hide();
    ui().processEvents();
    m_unloaded = true;
    done(QDialog::Rejected);
}

void frmPrinter::msbPrint(int iPage, bool fPreview)
{
    // A cancel left from a preview (never consumed there) must not stop this
    // run, and one pressed for this run must: clear it before any event runs.
    engine().clearCancel();
    const bool nested = m_running;
    m_running = true;
    psbSetPrinting(false);
    psbGetMargin();

    Engine& e = engine();
    e.currentFile = [] { return projectFiles().currentTag(); };
    e.debugMode = [] { return gfDebug; };
    e.pumpEvents = [] { ui().processEvents(); };
    e.onProgress = [this](const QString& text) {
        lblPrint->setText(text);
        lblPrint->show();
        lblPrint->repaint();
    };

    std::unique_ptr<PageSink> printer;
    PageSink* sink = nullptr;
    RunEnd end = RunEnd::Failed;
    bool declined = false;   // the PDF file's chooser was cancelled: nothing printed
    if (fPreview) {
        if (!m_preview)
            m_preview = new frmPrintPreview([this](int page) { msbPrint(page, true); }, this);
        sink = &m_preview->paper();
        e.onPreviewPage = [p = m_preview](int count, int page) {
            p->setPageCount(count);
            p->setPageNo(page);
        };
    } else {
        e.onPreviewPage = nullptr;
        try {
            printer = m_catalog->sinkFor(cboPrinter->currentIndex(), m_setupPrinter.get());
            sink = printer.get();
            declined = !sink;
        } catch (const PrinterFailure& f) {
            gfniMsgBox(201);
            gsbErrorMsg(QString(), false, {f.number, QString::fromStdString(f.what())});
        }
    }
    if (sink)
        end = runPrint(e, *sink, choices(), iPage, fPreview);

    auto closePreview = [this] {
        if (m_preview) {
            m_preview->unload();
            m_preview->deleteLater();
            m_preview = nullptr;
        }
    };
    if (fPreview && end == RunEnd::Printed) {
        m_preview->showPaper();
        ui().setBusy(false);
        if (!m_preview->isVisible()) {
            m_preview->exec();
            if (m_preview) {
                m_preview->deleteLater();
                m_preview = nullptr;
            }
        }
        psbSetPrinting(true);
    } else if (fPreview && end == RunEnd::Nothing) {
        closePreview();
        psbSetPrinting(true);
    } else if (!fPreview && end == RunEnd::Printed) {
        ui().messageBox(plainBox(QStringLiteral("印刷が終了しました。"), MsgIcon::None));
        psbSetPrinting(true);
        unload();
    } else if (!fPreview && (end == RunEnd::Nothing || declined)) {
        psbSetPrinting(true);
    } else {
        // Cancelled or failed: the document is gone and the dialog closes.
        closePreview();
        psbSetPrinting(true);
        unload();
    }
    ui().setBusy(false);
    m_running = nested;
}

void registerPrintDialog()
{
    // The dialog offers a PDF file beside the printers: printing is possible
    // without a printer.
    setPrinterProbe([] { return true; });
    setPrintDialogOpener([](std::int16_t iPrintMode, int iNo) {
        frmPrinter dlg(nullptr, QApplication::activeWindow());
        dlg.msbShowForm(iPrintMode, iNo);
    });
}

} // namespace mk
