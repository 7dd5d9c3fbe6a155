#include "demo/QpDemonstrationModule.h"

#include "documents/QpDocument.h"
#include "documents/QpEditor.h"
#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsTool.h"
#include "framework/Localizer.h"
#include "framework/MessageBox.h"
#include "framework/QpApplication.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

TQpDemonstrationModule* QpDemonstration = nullptr;

namespace {

constexpr int kDemonstrationsText = 37;
constexpr int kQueryStopText = 172;
constexpr int kCloseDocumentsText = 173;
constexpr int kFinishedText = 725;

QString Caption()
{
    return LocalizedString(kDemonstrationsText, QStringLiteral("Demonstrations"));
}

TQpGraphicsTool* ActiveTool()
{
    return QpGraphicsEditor ? QpGraphicsEditor->ActiveTool() : nullptr;
}

// The format whose extension the file name has; 0 (the editor's first) when none matches.
std::int32_t FormatOfFileName(const QString& name)
{
    if (!QpEditor)
        return 0;
    const std::u16string extension = (QLatin1Char('.') + QFileInfo(name).suffix()).toStdU16String();
    TQpDocumentFormats& formats = QpEditor->Formats();
    for (int i = 0; i < formats.Count(); ++i) {
        const TQpFileFormatInfo* format = formats.Format(i);
        if (!format)
            continue;
        const QString masks = QString::fromStdU16String(format->Masks);
        for (const QString& mask : masks.split(QLatin1Char(';')))
            if (mask.mid(1).compare(QString::fromStdU16String(extension), Qt::CaseInsensitive) == 0)
                return format->Identifier;
    }
    return 0;
}

} // namespace

TQpDemonstrationModule::TQpDemonstrationModule(std::unique_ptr<IQpPointerDriver> driver)
    : m_player(std::make_unique<TQpDemoPlayback>(std::move(driver))),
      m_dispatch([] { return QpApplication ? DemoSupportModules(*QpApplication) : std::vector<IQpDemoSupport*>{}; })
{
    QpDemonstration = this;
    TQpDemoPlayback& player = *m_player;
    player.OnCommand = [this](TQpDemoPlayback& p, const QString&, bool& handled, TQpDemoScriptUserAction& action) {
        handled = m_dispatch.HandleCommand(&p, action);
    };
    player.OnPoint = [this](TQpDemoPlayback& p, const TQpDemoScriptParams& params, bool& found, QPoint& point) {
        found = m_dispatch.ResolvePoint(&p, params, point);
    };
    player.OnStarting = [this](TQpDemoPlayback&, bool& cancel) { Starting(cancel); };
    player.OnQueryStop = [this](TQpDemoPlayback&, bool& stop) { QueryStop(stop); };
    player.OnFinished = [this](TQpDemoPlayback&) { Finished(); };
    player.OnError = [this](TQpDemoPlayback&, const QString& message, bool& stop, const QString& line) {
        Failed(message, stop, line);
    };
}

TQpDemonstrationModule::~TQpDemonstrationModule()
{
    m_player.reset();
    if (QpDemonstration == this)
        QpDemonstration = nullptr;
}

void TQpDemonstrationModule::UpdateControls() {}

void TQpDemonstrationModule::PlayDemo(const QString& name)
{
    const QString path = DemoScriptFilePath(DemoFolder, name + QStringLiteral(".dsc"));
    TQpDemoScript script;
    if (!QFileInfo(path).isFile() || !script.LoadFromFile(path))
        return;
    m_player->SetScript(script);
    m_player->Start(0);
}

bool TQpDemonstrationModule::PlayMacro(const QString& path, const QString& output, QString* error)
{
    TQpDemoScript script;
    if (!script.LoadFromFile(path, error))
        return false;
    m_macro = true;
    m_macroOutput = output;
    m_player->SetScript(script);
    if (!m_player->Start(0)) {
        m_macro = false;
        if (error)
            *error = QStringLiteral("A demonstration is already running.");
        return false;
    }
    return true;
}

void TQpDemonstrationModule::Starting(bool& cancel)
{
    m_savedTitle = QpApplication ? QpApplication->Title() : QString();
    // A macro works on the photo it was given.
    if (!m_macro && QpEditor && QpEditor->DocumentCount() > 0) {
        if (TQpGraphicsTool* tool = ActiveTool())
            tool->CancelPending();
        if (framework::ShowMessageBox(nullptr, LocalizedString(kCloseDocumentsText), Caption(),
                                      framework::kMbYesNo | framework::kMbIconQuestion) != framework::kIdYes) {
            cancel = true;
            return;
        }
        while (QpEditor->DocumentCount() > 0) {
            TQpDocument* document = QpEditor->ActiveDocument();
            if (QpEditor->PlugInMode())
                document->SetUnmodified(true);
            if (!document->CloseQuery()) {
                cancel = true;
                return;
            }
        }
    }
    if (QpApplication)
        QpApplication->SetTitle(m_savedTitle + QStringLiteral(" - ") +
                                m_player->Script().GetTitle(Localizer ? Localizer->CurrentLanguage() : 0,
                                                            Localizer ? Localizer->DefaultLanguage() : 0,
                                                            [](int id) { return LocalizedString(id); }));
}

void TQpDemonstrationModule::QueryStop(bool& stop)
{
    if (!m_macro)
        stop = framework::ShowMessageBox(nullptr, LocalizedString(kQueryStopText), Caption(),
                                         framework::kMbYesNo | framework::kMbIconQuestion) == framework::kIdYes;
    if (!stop)
        return;
    // A drawing tool ends the stroke the script interrupted.
    if (TQpGraphicsTool* tool = ActiveTool()) {
        if (m_player->LeftButtonHeld())
            tool->ResetOptions();
        tool->CancelPending();
    }
    if (m_macro)
        EndMacro(1, QStringLiteral("The demonstration was stopped."));
    else
        Ended();
}

void TQpDemonstrationModule::Finished()
{
    if (m_macro) {
        EndMacro(0, {});
        return;
    }
    if (QpApplication)
        QpApplication->SetTitle(m_savedTitle);
    framework::ShowMessageBox(nullptr, LocalizedString(kFinishedText), Caption(),
                              framework::kMbOk | framework::kMbIconInformation);
    Ended();
}

void TQpDemonstrationModule::Failed(const QString& message, bool& stop, const QString& line)
{
    stop = true;
    if (m_macro) {
        EndMacro(1, message + QLatin1Char('\n') + line);
        return;
    }
    framework::ShowMessageBox(nullptr, message + QLatin1Char('\n') + line, Caption(),
                              framework::kMbOk | framework::kMbIconStop);
    Ended();
}

void TQpDemonstrationModule::Ended()
{
    if (QpApplication)
        QpApplication->SetTitle(m_savedTitle);
    if (OnDemonstrationEnded)
        OnDemonstrationEnded();
}

void TQpDemonstrationModule::EndMacro(int code, const QString& message)
{
    m_macro = false;
    if (code == 0 && !m_macroOutput.isEmpty()) {
        TQpDocument* document = QpEditor ? QpEditor->ActiveDocument() : nullptr;
        if (!document) {
            code = 1;
            std::fprintf(stderr, "No image to save to %s.\n", qPrintable(m_macroOutput));
        } else if (!document->SaveToFile(m_macroOutput, FormatOfFileName(m_macroOutput))) {
            code = 1;
            std::fprintf(stderr, "Cannot save %s.\n", qPrintable(m_macroOutput));
        }
    }
    if (!message.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(message));
    m_exitCode = code;
    // Nobody is asked anything on the way out: the macro's result is saved or reported.
    framework::SetClosingDown(true);
    QCoreApplication::exit(code);
}
