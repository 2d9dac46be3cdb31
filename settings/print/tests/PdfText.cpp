/*
 * Runs command-line tools and hands back what they print, so that the tests can check a PDF by its
 * text and page count. pdfText and pdfPages both go through runTool, which blocks until the tool
 * ends or a minute has passed. ensureGuiApp stands apart from them.
 */
#include "print/tests/PdfText.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>

namespace mk::test {

void ensureGuiApp()
{
    // Static because QGuiApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "print_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp)
        new QGuiApplication(argc, argv);
}

QString runTool(const QString& program, const QStringList& args, int* exitCode, QString* standardError)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    // A crashed tool gives -1, which no normal end is meant to return.
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (standardError)
        *standardError = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& pdf, int page)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The dash sends the text to standard output, where runTool collects it.
    args << pdf << QStringLiteral("-");
    return runTool(QStringLiteral("pdftotext"), args);
}

int pdfPages(const QString& pdf)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace mk::test
