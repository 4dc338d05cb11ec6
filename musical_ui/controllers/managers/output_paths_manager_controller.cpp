/*
 * Turns requests from a QML window into changes of a path model and keeps the device choice of
 * each path in a file. A request changes the model first; the model announces it, this controller
 * relays the signal, and a receiver may call RefuseChange while the signal is still being
 * delivered. The slot then reads refused_ and either rolls the row back or goes on. This works
 * only with direct connections, since a queued receiver would answer after the flag was read.
 */
#include "output_paths_manager_controller.h"

#include "checked_connect.h"

#include "kivo_core/meta_types.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <limits>

namespace kivo::qt {

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

std::string ToUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The number after "<requested><blank>" in name; false when name is not of
// that form or the number is too large to count past.
bool NumberAfter(const std::string& name, const std::string& requested, std::int64_t& number)
{
    // The 2 stands for the blank and at least one digit, so "Main " is no match for "Main". The
    // size test comes first and keeps the later index inside the string.
    if (name.size() < requested.size() + 2 || name.compare(0, requested.size(), requested) != 0
        || !IsBlank(name[requested.size()]))
        return false;
    std::int64_t value = 0;
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max() - 1;
    for (std::size_t at = requested.size() + 1; at < name.size(); ++at) {
        const char c = name[at];
        if (c < '0' || c > '9')
            return false;
        const int digit = c - '0';
        // Tests for overflow before multiplying. With a limit of 126 and value 12, the digit 6
        // passes, as (126 - 6) / 10 is 12, but 7 is refused, as (126 - 7) / 10 is 11. The real
        // limit is one below the type's maximum, so that MakeUniquePathName can still add 1.
        if (value > (kLargest - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    number = value;
    return true;
}

} // namespace

OutputPathsManagerController::OutputPathsManagerController(const std::vector<CL::OutputPath>& outputPaths,
                                                           const std::string& showFolder, QQmlEngine* engine,
                                                           QQuickItem* parent)
    : QmlController(engine, QUrl(QString::fromLatin1(kViewUrl)), parent, true)
    , model_(std::make_shared<OutputPathsModel>())
    , showFolder_(showFolder)
{
    QObject* view = GetQmlObject();
    if (view) {
        CheckedSetProperty(view, "model", QVariant::fromValue(static_cast<QObject*>(model_.get())));
        CheckedConnect(view, SIGNAL(createPathRequest(QString, QString)), this,
                       SLOT(onPathCreationRequest(QString, QString)));
        CheckedConnect(view, SIGNAL(changePathRequest(QString, QString)), this, SLOT(onPathChangeRequest(QString, QString)));
        CheckedConnect(view, SIGNAL(deleteOutputPath()), this, SLOT(onDeleteOutputPath()));
        CheckedConnect(view, SIGNAL(closeWindow()), this, SLOT(onCloseWindow()));
    }
    // Announcements made further down in this constructor reach no outside receiver, as nobody can
    // have connected to the new controller yet. Devices read here must therefore be handed to a
    // player separately.
    connect(model_.get(), &OutputPathsModel::AddOutputPathSignal, this,
            &OutputPathsManagerController::AddOutputPathSignal);
    connect(model_.get(), &OutputPathsModel::RemoveOutputPathSignal, this,
            &OutputPathsManagerController::RemoveOutputPathSignal);

    for (const CL::OutputPath& path : outputPaths)
        model_->AddOrReplacePath(path);

    devices_ = kivo::audio::DeviceControlWin32().GetOutputDevices();
    // The default entry is offered in the window but is not in devices_, so it has no identifier
    // of its own to look up.
    QStringList names{QString::fromLatin1(kDefaultDeviceName)};
    for (const kivo::audio::AudioDevice& device : devices_)
        names.append(FromUtf8(device.GetName()));
    if (view)
        CheckedSetProperty(view, "deviceList", names);

    // Needs both the rows and devices_ filled: it looks up each row by path identifier and each
    // device name by device identifier.
    ApplyDeviceFile();
    if (model_->rowCount() > 0)
        SetCurrentRow(0);
}

OutputPathsManagerController::~OutputPathsManagerController()
{
    if (auto* window = qobject_cast<QQuickWindow*>(GetQmlObject()))
        window->close();
    // GetModel shares ownership, so the model can outlive this controller and must not go on
    // signalling to it.
    disconnect(model_.get(), nullptr, this, nullptr);
}

std::string OutputPathsManagerController::GetDeviceFilePath() const
{
    return showFolder_ + "/" + OutputPathDevicesFile::kFileName;
}

OutputPathDevicesFile::PathMap OutputPathsManagerController::ReadOutputPathDevices(const std::string& path)
{
    return OutputPathDevicesFile::Read(path);
}

bool OutputPathsManagerController::WriteOutputPathDevices(const std::string& path,
                                                          const OutputPathDevicesFile::PathMap& paths)
{
    // A failure shows as an exception from the writer, not as a false result.
    OutputPathDevicesFile::Write(path, paths);
    return true;
}

void OutputPathsManagerController::SaveOutputPathDevices()
{
    OutputPathDevicesFile::PathMap paths;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const CL::OutputPath path = model_->PathAt(row);
        paths[path.GetId()] = path;
    }
    WriteOutputPathDevices(GetDeviceFilePath(), paths);
}

// The file is looked up by each path's identifier; a path the file does not
// name plays on the default device.
void OutputPathsManagerController::ApplyDeviceFile()
{
    try {
        // A throw here comes before the loop, so the rows keep the devices they were given.
        const OutputPathDevicesFile::PathMap devices = ReadOutputPathDevices(GetDeviceFilePath());
        for (int row = 0; row < model_->rowCount(); ++row) {
            const CL::OutputPath path = model_->PathAt(row);
            const auto entry = devices.find(path.GetId());
            const std::string deviceId = entry == devices.end() ? std::string() : entry->second.GetDeviceId();
            // The device name comes from the devices present now, not from the file. A device that
            // is absent gets an empty name but keeps its identifier, so the next save does not
            // lose the assignment.
            const CL::OutputPath applied(path.GetId(), path.GetName(), deviceId, DeviceNameOfId(deviceId));
            model_->setData(model_->index(row), QVariant::fromValue(applied), Qt::EditRole);
        }
    } catch (const std::exception& error) {
        // No file is the usual case on a machine new to the show; a bad one
        // is worth a line in the log.
        if (std::filesystem::exists(std::filesystem::u8path(GetDeviceFilePath())))
            std::cerr << error.what() << std::endl;
    }
}

// The comparison is exact, and of several devices with one name the first is taken. No match gives
// an empty identifier.
std::string OutputPathsManagerController::DeviceIdOfName(const std::string& name) const
{
    const auto device = std::find_if(devices_.begin(), devices_.end(),
                                     [&](const kivo::audio::AudioDevice& d) { return d.GetName() == name; });
    return device == devices_.end() ? std::string() : device->GetUid();
}

std::string OutputPathsManagerController::DeviceNameOfId(const std::string& id) const
{
    const auto device = std::find_if(devices_.begin(), devices_.end(),
                                     [&](const kivo::audio::AudioDevice& d) { return d.GetUid() == id; });
    return device == devices_.end() ? std::string() : device->GetName();
}

std::string OutputPathsManagerController::MakeUniquePathName(const std::vector<std::string>& names,
                                                             const std::string& requested)
{
    // Zero means that the requested name is free; a row with the bare name counts as 1. So "Main"
    // alone leads to "Main 2", while "Main" and "Main 4" lead to "Main 5": gaps are not filled.
    std::int64_t highest = 0;
    for (const std::string& name : names) {
        std::int64_t number = 0;
        if (name == requested)
            highest = std::max<std::int64_t>(highest, 1);
        else if (NumberAfter(name, requested, number))
            highest = std::max(highest, number);
    }
    return highest == 0 ? requested : requested + " " + std::to_string(highest + 1);
}

std::string OutputPathsManagerController::MakeUniquePathName(const std::string& requested) const
{
    std::vector<std::string> names;
    for (int row = 0; row < model_->rowCount(); ++row)
        names.push_back(model_->PathAt(row).GetName());
    return MakeUniquePathName(names, requested);
}

// Gives -1 without a view or when the property is no number; callers must also test the upper
// bound.
int OutputPathsManagerController::CurrentRow() const
{
    QObject* view = GetQmlObject();
    bool ok = false;
    const int row = view ? view->property("currentIndex").toInt(&ok) : -1;
    return ok ? row : -1;
}

void OutputPathsManagerController::SetCurrentRow(int row)
{
    if (QObject* view = GetQmlObject())
        CheckedSetProperty(view, "currentIndex", row);
}

void OutputPathsManagerController::SaveAndReport()
{
    try {
        SaveOutputPathDevices();
    } catch (const std::exception& failure) {
        // The change stays in the model when saving fails; only the message tells of it.
        emit error(failure.what(), kSaveFailedTitle);
    }
}

void OutputPathsManagerController::onPathCreationRequest(QString pathName, QString pathDevice)
{
    const std::string deviceName = ToUtf8(pathDevice);
    const std::string id = ToUtf8(QUuid::createUuid().toString(QUuid::WithoutBraces));
    const CL::OutputPath path(id, MakeUniquePathName(ToUtf8(pathName)), DeviceIdOfName(deviceName), deviceName);
    // Cleared before the model announces anything, so that a refusal left from elsewhere is not
    // taken for an answer to this request.
    refused_ = false;
    model_->AddOrReplacePath(path);
    if (refused_) {
        refused_ = false;
        // Searched by identifier, as a receiver may have moved the rows. DropPathAt stays silent:
        // announcing a removal would tell receivers to remove a path that was just refused.
        for (int row = 0; row < model_->rowCount(); ++row) {
            if (model_->PathAt(row).GetId() == id)
                model_->DropPathAt(row);
        }
        return;
    }
    SaveAndReport();
}

void OutputPathsManagerController::onPathChangeRequest(QString pathName, QString pathDeviceName)
{
    const int row = CurrentRow();
    if (row < 0 || row >= model_->rowCount())
        return;
    // This copy is what a refusal restores. Its identifier goes into the new path, so a renamed
    // path remains the same one to the model and the device file.
    const CL::OutputPath before = model_->PathAt(row);
    const std::string deviceName = ToUtf8(pathDeviceName);
    const CL::OutputPath path(before.GetId(), ToUtf8(pathName), DeviceIdOfName(deviceName), deviceName);
    refused_ = false;
    model_->setData(model_->index(row), QVariant::fromValue(path), Qt::EditRole);
    if (refused_) {
        refused_ = false;
        model_->ReplacePathAt(row, before);
        return;
    }
    // setData announces the path but emits no dataChanged, so without this call the view would go
    // on showing the old texts.
    model_->EmitRowChanged(row);
    SaveAndReport();
}

void OutputPathsManagerController::onDeleteOutputPath()
{
    const int row = CurrentRow();
    if (row < 0 || row >= model_->rowCount())
        return;
    const CL::OutputPath before = model_->PathAt(row);
    refused_ = false;
    model_->RemovePathAt(row);
    if (refused_) {
        refused_ = false;
        // RemovePathAt drops the row even when the receiver refused, so the path is put back
        // silently at its old place and selected again.
        model_->InsertPathAt(row, before);
        SetCurrentRow(row);
    }
}

void OutputPathsManagerController::onCloseWindow()
{
    std::cout << "CloseWindow_" << std::endl;
    if (auto* window = qobject_cast<QQuickWindow*>(GetQmlObject()))
        window->close();
}

} // namespace kivo::qt
