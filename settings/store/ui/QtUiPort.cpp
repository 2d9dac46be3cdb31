#include "store/ui/QtUiPort.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeView>
#include <QWindow>

#include <algorithm>

namespace mk {
namespace {

QMessageBox::StandardButton toStandard(int result)
{
    switch (result) {
    case vbOK: return QMessageBox::Ok;
    case vbCancel: return QMessageBox::Cancel;
    case vbYes: return QMessageBox::Yes;
    case vbNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

int fromStandard(int button)
{
    switch (button) {
    case QMessageBox::Ok: return vbOK;
    case QMessageBox::Cancel: return vbCancel;
    case QMessageBox::Yes: return vbYes;
    case QMessageBox::No: return vbNo;
    default: return vbCancel;
    }
}

QMessageBox::Icon toIcon(MsgIcon i)
{
    switch (i) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Where a file dialog opens: the folder, with the proposed name when there is one.
QString startPath(const FileDialogRequest& req)
{
    if (req.fileName.isEmpty())
        return req.directory;
    return req.directory + QLatin1Char('/') + req.fileName;
}

// Qt's file list writes its dates and sizes in the machine's locale; these
// two columns are written again in the program's.
class FileColumnsInProgramLocale : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        enum { SizeColumn = 1, DateColumn = 3 };
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && (index.column() == SizeColumn || index.column() == DateColumn)) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == DateColumn)
                return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
            if (!files->isDir(source))
                return QLocale().formattedDataSize(files->size(source));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// A file chooser of the program: Qt's own dialog in the program's locale,
// wide enough that the size, type and date columns show whole.
void prepareChooser(QFileDialog& dlg)
{
    dlg.setProxyModel(new FileColumnsInProgramLocale(&dlg));
    if (auto* details = dlg.findChild<QTreeView*>()) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    dlg.resize(std::max(dlg.width(), 800), std::max(dlg.height(), 480));
}

// Qt gives a box without an Escape button the No button for Escape; a box
// without an Escape answer (Yes/No) keeps Escape and its close box from
// answering at all.
class CatalogueBox : public QMessageBox {
public:
    CatalogueBox(const MsgBoxRequest& box, QWidget* parent)
        : QMessageBox(toIcon(box.icon), box.caption, box.text, QMessageBox::NoButton, parent)
        , m_noEscape(escapeAnswer(box) == 0)
    {
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (m_noEscape && e->matches(QKeySequence::Cancel))
            return;
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override
    {
        if (m_noEscape && !m_answered) {
            e->ignore();
            return;
        }
        QMessageBox::closeEvent(e);
    }
    void done(int r) override
    {
        m_answered = true;
        QMessageBox::done(r);
    }

private:
    bool m_noEscape;
    bool m_answered = false;
};

// What a window manager's title bar puts beside the caption: the window's
// icon, its buttons and the bar's edges. Qt leaves room for 50 pixels only.
constexpr int kTitleBarRoom = 140;

// Wide enough for the caption in a bold title font, so that the window
// manager shows it whole.
void widenForCaption(QMessageBox& mb)
{
    auto* grid = qobject_cast<QGridLayout*>(mb.layout());
    if (!grid)
        return;
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QMargins m = grid->contentsMargins();
    const int width = QFontMetrics(bold).horizontalAdvance(mb.windowTitle()) + kTitleBarRoom - m.left() - m.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace

int QtUiPort::messageBox(const MsgBoxRequest& box)
{
    CatalogueBox mb(box, QApplication::activeWindow());
    switch (box.buttons) {
    case MsgButtons::Ok: mb.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OkCancel: mb.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
        mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    mb.setDefaultButton(toStandard(box.defaultButton));
    if (const int escape = escapeAnswer(box))
        mb.setEscapeButton(toStandard(escape));
    mb.setWindowModality(Qt::ApplicationModal);
    widenForCaption(mb);
    // A box shown while the busy cursor is up still gets the arrow.
    if (waitCursorShown())
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int r = mb.exec();
    if (waitCursorShown())
        QApplication::restoreOverrideCursor();
    QApplication::processEvents();
    return fromStandard(r);
}

void QtUiPort::beep() { QApplication::beep(); }

void QtUiPort::setBusy(bool busy)
{
    if (busy) {
        // Over no window of ours on screen a wait cursor is not seen: the
        // start does its work before the frame is first drawn, and fetching
        // the cursor from the theme would only add to it.
        const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
        const bool seen = std::any_of(windows.begin(), windows.end(), [](QWindow* w) { return w->isExposed(); });
        m_busy.push_back(seen);
        if (seen)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (!m_busy.empty()) {
        if (m_busy.back())
            QApplication::restoreOverrideCursor();
        m_busy.pop_back();
    }
}

bool QtUiPort::waitCursorShown() const { return std::find(m_busy.begin(), m_busy.end(), true) != m_busy.end(); }

QString QtUiPort::openFileName(const FileDialogRequest& req)
{
    QFileDialog dlg(QApplication::activeWindow(), req.caption, startPath(req), req.filter);
    prepareChooser(dlg);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

QString QtUiPort::saveFileName(const FileDialogRequest& req)
{
    QFileDialog dlg(QApplication::activeWindow(), req.caption, startPath(req), req.filter);
    prepareChooser(dlg);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(req.defaultSuffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

QString QtUiPort::folderName(const QString& caption, const QString& startFolder)
{
    QFileDialog dlg(QApplication::activeWindow(), caption, startFolder);
    prepareChooser(dlg);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

void QtUiPort::processEvents() { QApplication::processEvents(); }

} // namespace mk
