/*
 * Ties a data module to its module file on disk and to the stored form that carries the file's
 * bytes. Reading a form hands those bytes straight to the process-wide manager and does not fill
 * the in-memory copy, which is LoadMMF's job. Writing a form picks between that copy and the disk
 * by comparing file ages. LoadMMF and WriteForm both find the file through FullFileName.
 */
#include "stMetaData.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace Kvarn::inline SecureStorage {
namespace {

TdmCustomMetaData::tFileNameResolver gResolver;

// The file's modification time in seconds since 1970; nothing when the file
// is missing.
std::optional<std::int64_t> AgeOf(const std::string& aFileName) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(aFileName, error);
  if (error) return std::nullopt;
  // The epoch of the file clock depends on the platform, so the time is moved to the system clock
  // before seconds are counted.
  const auto system = std::chrono::file_clock::to_sys(time);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

tBytes BytesOf(const tSecureMemoryStream& aStream) {
  tSecureMemoryStream& stream = const_cast<tSecureMemoryStream&>(aStream);  // GetSize is not const
  return tBytes(stream.Memory(), stream.Memory() + stream.GetSize());
}

}  // namespace

void TdmCustomMetaData::SetFileNameResolver(tFileNameResolver aResolver) { gResolver = std::move(aResolver); }

std::string TdmCustomMetaData::FullFileName() const {
  if (!fFullFileName.empty()) return fFullFileName;
  if (gResolver)
    if (std::string resolved = gResolver(fName); !resolved.empty()) return resolved;
  if (fFileName.empty()) return {};
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(fFileName, error);
  return error ? fFileName : full.string();
}

void TdmCustomMetaData::SetFileName(const std::string& aValue) {
  fFullFileName.clear();
  if (aValue.empty()) {
    fFileName.clear();
    return;
  }
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(aValue, error);
  // Made absolute now, so a later change of the current folder does not point the module at
  // another file.
  fFullFileName = error ? aValue : full.string();
  fFileName = fFullPath ? fFullFileName : std::filesystem::path(aValue).filename().string();
}

void TdmCustomMetaData::SetFullPath(bool aValue) {
  if (aValue == fFullPath) return;
  fFullPath = aValue;
  // When no full name can be found, FileName stays as it was although the flag has changed.
  const std::string full = FullFileName();
  if (!full.empty()) fFileName = fFullPath ? full : std::filesystem::path(full).filename().string();
}

void TdmCustomMetaData::LoadMMF() {
  const std::string file = FullFileName();
  // Read into a local stream first: a failed read throws before the age, the size or the earlier
  // bytes change.
  tSecureMemoryStream loaded;
  loaded.LoadFromFile(file);
  fFileAge = AgeOf(file).value_or(0);
  fFileSize = loaded.GetSize();
  fMMF.SetSize(0);
  if (loaded.GetSize() > 0) fMMF.Write(loaded.Memory(), std::int32_t(loaded.GetSize()));
  fMMF.SetPosition(0);
  fMMFLoaded = true;
}

void TdmCustomMetaData::ReadForm(const tForm& aForm) {
  fFileAge = aForm.IntFileAge;
  if (!aForm.IntFileName.empty()) {
    fFileName = aForm.IntFileName;
    fFullPath = std::filesystem::path(fFileName).is_absolute();
    if (fFullPath) fFullFileName = fFileName;
  }
  fFileSize = aForm.IntFileSize;
  if (!aForm.Data) return;
  // Never at design time here: the stored module always goes to the
  // manager.
  const tBytes& data = *aForm.Data;
  tSecureMemoryStream stream;
  if (!data.empty()) stream.Write(data.data(), std::int32_t(data.size()));
  stream.SetPosition(0);
  fFileSize = std::int64_t(data.size());
  MetaDataManager().LoadModuleFromStream(stream);
}

TdmCustomMetaData::tForm TdmCustomMetaData::WriteForm() const {
  tForm form;
  form.IntFileName = fFileName;
  form.IntFileSize = fFileSize;
  const std::string file = FullFileName();
  const std::optional<std::int64_t> age = file.empty() ? std::nullopt : AgeOf(file);
  form.IntFileAge = age.value_or(fFileAge);
  if (!age) return form;
  // Ages are whole seconds: with 1000 recorded, a file aged 1000 is served from memory and one
  // aged 1001 is read again.
  if (fMMFLoaded && *age <= fFileAge) {
    form.Data = BytesOf(fMMF);
  } else {
    tSecureMemoryStream current;
    current.LoadFromFile(file);
    form.Data = BytesOf(current);
  }
  return form;
}

}  // namespace Kvarn::SecureStorage
