/*
 * Runs the external program as a host filter. Start asks the host for the whole filter rectangle
 * over all planes and writes it, with its geometry, to a transfer file. It then runs the program
 * on that file while pumping events, asks the host for output, and reads the result back into it.
 * A failure to get input or to create the file ends as failed; later failures end as cancelled.
 * The host's rectangles are cleared before every return that follows a request.
 */
#include "plugin/ExternalPhotoshopFilter.h"

#include "bridge/HostRun.h"
#include "plugin/MessageBox.h"

#include <utility>

namespace {

const char kErrorCaption[] = "Error";

void ShowError(std::intptr_t owner, const std::string& text)
{
    ShowMessageBox(owner, text, kErrorCaption, TMessageIcon::Error);
}

bool IsEmpty(const Rect& r)
{
    // Right not past left, or bottom not past top, so a rectangle of zero width or height counts
    // as empty.
    return r.right <= r.left || r.bottom <= r.top;
}

void ClearRects(FilterRecord& record)
{
    record.maskRect = {};
    record.inRect = {};
    record.outRect = {};
}

bool RequestInput(FilterRecord& record)
{
    record.maskRect = {};
    record.outRect = {};
    record.inRect = record.filterRect;
    record.inLoPlane = 0;
    // Planes run from 0 to planes - 1; Start has already rejected planes below 1 before this
    // request.
    record.inHiPlane = static_cast<std::int16_t>(record.planes - 1);
    // advanceState has the host fill inData for inRect; success also needs a buffer and a positive
    // row stride.
    return record.advanceState != nullptr && record.advanceState() == kResultNoError &&
           record.inData != nullptr && record.inRowBytes > 0;
}

bool RequestOutput(FilterRecord& record)
{
    record.maskRect = {};
    record.inRect = {};
    // Only the output rectangle is set, so the host supplies the buffer the result is copied into.
    record.outRect = record.filterRect;
    record.outLoPlane = 0;
    record.outHiPlane = static_cast<std::int16_t>(record.planes - 1);
    return record.advanceState != nullptr && record.advanceState() == kResultNoError &&
           record.outData != nullptr && record.outRowBytes > 0;
}

} // namespace

TExternalPhotoshopFilter::TExternalPhotoshopFilter(std::string programPath, std::string aboutText,
                                                   std::string aboutCaption)
    : m_programPath(std::move(programPath)), m_workingFolder(ProgramFolder(m_programPath))
{
    SetAboutText(std::move(aboutText));
    SetAboutCaption(std::move(aboutCaption));
}

void TExternalPhotoshopFilter::SetEventPump(TEventPump pump, void* context)
{
    m_eventPump = pump;
    m_eventPumpContext = context;
}

OSErr TExternalPhotoshopFilter::Start(FilterRecord* record)
{
    if (record == nullptr)
        return kResultBadParameters;
    FilterRecord& r = *record;
    const std::intptr_t owner = OwnerWindow(r.platformData);

    if (IsEmpty(r.filterRect) || r.planes < 1 || !RequestInput(r)) {
        ShowError(owner, "Get image data error.");
        ClearRects(r);
        return kResultFailed;
    }
    TTransferDescriptor sent;
    sent.Mode = r.imageMode;
    sent.Left = r.filterRect.left;
    sent.Top = r.filterRect.top;
    sent.Width = r.filterRect.right - r.filterRect.left;
    sent.Height = r.filterRect.bottom - r.filterRect.top;
    sent.RowBytes = r.inRowBytes;
    sent.Planes = r.planes;

    const std::string path = CreateTransferFileName();
    const TFileRemover remover(path);
    if (path.empty() || !WriteTransferFile(path, sent, r.inData)) {
        ShowError(owner, "Create temp file error.");
        ClearRects(r);
        return kResultFailed;
    }

    // This stays failed only when the program never started; every other outcome sets cancelled or
    // the read's result.
    OSErr result = kResultFailed;
    const TProgramRun run = RunProgram(m_programPath, m_workingFolder, path, m_eventPump, m_eventPumpContext);
    if (run.End == TProgramEnd::NotStarted) {
        // The message carries the program path and run.Code.
        ShowError(owner, "Execute application \"" + m_programPath + "\" error: " + std::to_string(run.Code));
    } else if (!run.Accepted()) {
        // A program that ran but did not accept its result cancels silently, leaving the host's
        // image untouched.
        result = kResultCancelled;
    } else if (!RequestOutput(r)) {
        ShowError(owner, "Get out image data error.");
        result = kResultCancelled;
    } else {
        result = ReadResult(path, sent, r, owner);
    }
    ClearRects(r);
    return result;
}

OSErr TExternalPhotoshopFilter::ReadResult(const std::string& path, const TTransferDescriptor& sent,
                                           FilterRecord& record, std::intptr_t owner)
{
    const TResultRead read = ReadTransferFile(path, sent, static_cast<std::uint8_t*>(record.outData),
                                              static_cast<std::size_t>(record.outRowBytes), record.planes);
    switch (read) {
    case TResultRead::Accepted:
        return kResultNoError;
    case TResultRead::Rejected:
        ShowError(owner, "Transfer image data error.");
        return kResultCancelled;
    case TResultRead::NotABlock:
    case TResultRead::Unreadable:
        break;
    }
    // NotABlock and Unreadable, and any value outside the enum, end cancelled without a message.
    return kResultCancelled;
}
