/*
 * Answers questions about files and the program's own folders. The version lookup goes from a
 * binary's identification bytes to its ELF section headers and on to its note sections, and stops
 * at the first matching note. GetAppFolder prefers a folder kept in one static string and
 * otherwise derives it from the running executable's path. SetAppFolder changes that string
 * without a lock, so call it while no other thread is asking for the folder.
 */
#include "VeskFileUtils.h"

#include "VeskDebug.h"
#include "VeskException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <elf.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace Kvarn::inline Framework {
namespace {

VESK_REGISTER_UNIT(FileUtils, "System.Morvex.FileUtils", "System.Vesk.FileUtils")

constexpr std::uint32_t kVersionNoteType = 0x4B56;
// The array's size counts the closing zero, 7 bytes in all, and the note's name size must equal
// it.
constexpr char kVersionNoteOwner[] = "KV-ARN";

// T must be a plain structure, since the file's bytes are copied straight over it. A short read
// gives false and may leave `out` partly filled.
template <typename T>
bool ReadAt(QFile& f, std::uint64_t offset, T& out) {
  if (!f.seek(static_cast<qint64>(offset))) return false;
  return f.read(reinterpret_cast<char*>(&out), sizeof out) == static_cast<qint64>(sizeof out);
}

QString& GivenAppFolder() {
  static QString folder;
  return folder;
}

// Scans the notes of one section for the version note.
bool FindVersionInNotes(const QByteArray& notes, std::uint16_t fields[4]) {
  std::size_t pos = 0;
  const auto size = static_cast<std::size_t>(notes.size());
  // Names and descriptors are padded to 4 bytes: a 7-byte name takes 8, so a version note spans 12
  // + 8 + 8 = 28 bytes.
  auto align4 = [](std::size_t v) { return (v + 3) & ~std::size_t(3); };
  while (pos + 12 <= size) {
    std::uint32_t nameSize, descSize, type;
    std::memcpy(&nameSize, notes.constData() + pos, 4);
    std::memcpy(&descSize, notes.constData() + pos + 4, 4);
    std::memcpy(&type, notes.constData() + pos + 8, 4);
    pos += 12;
    const std::size_t nameEnd = pos + align4(nameSize);
    // The raw size is tested as well as the sum: with a 32-bit size_t, align4 would wrap a size
    // near the maximum round to 0 and the sum alone would pass.
    if (nameSize > size || nameEnd > size) return false;
    const std::size_t descEnd = nameEnd + align4(descSize);
    if (descSize > size || descEnd > size) return false;
    if (type == kVersionNoteType && nameSize == sizeof kVersionNoteOwner && descSize == 8 &&
        std::memcmp(notes.constData() + pos, kVersionNoteOwner, sizeof kVersionNoteOwner) == 0) {
      std::memcpy(fields, notes.constData() + nameEnd, 8);
      return true;
    }
    pos = descEnd;
  }
  return false;
}

template <typename Ehdr, typename Shdr>
bool FindVersionNote(QFile& f, std::uint16_t fields[4]) {
  Ehdr eh;
  if (!ReadAt(f, 0, eh)) return false;
  // The loop steps by sizeof(Shdr), so a file with another entry size cannot be walked. The upper
  // limit bounds the number of reads on a damaged header.
  if (eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0 || eh.e_shnum > 4096) return false;
  const qint64 fileSize = f.size();
  for (unsigned i = 0; i < eh.e_shnum; ++i) {
    Shdr sh;
    if (!ReadAt(f, eh.e_shoff + std::uint64_t(i) * sizeof(Shdr), sh)) return false;
    if (sh.sh_type != SHT_NOTE) continue;
    // Testing the size first keeps the subtraction from going below zero, and comparing this way
    // avoids an offset + size that could overflow. A section that fails is skipped, so that a
    // later one can still supply the version.
    if (sh.sh_size > std::uint64_t(fileSize) || sh.sh_offset > std::uint64_t(fileSize) - sh.sh_size) continue;
    if (!f.seek(static_cast<qint64>(sh.sh_offset))) continue;
    const QByteArray notes = f.read(static_cast<qint64>(sh.sh_size));
    if (FindVersionInNotes(notes, fields)) return true;
  }
  return false;
}

bool ReadEmbeddedVersion(const QString& path, std::uint16_t fields[4]) {
  QFile f(path);
  // Headers here and there in a large file: unbuffered reads take only them.
  if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
  unsigned char ident[EI_NIDENT];
  if (f.read(reinterpret_cast<char*>(ident), EI_NIDENT) != EI_NIDENT) return false;
  // Header fields are used just as they lie in the file, without swapping bytes, hence the
  // little-endian condition.
  if (std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != ELFDATA2LSB) return false;
  if (ident[EI_CLASS] == ELFCLASS64) return FindVersionNote<Elf64_Ehdr, Elf64_Shdr>(f, fields);
  if (ident[EI_CLASS] == ELFCLASS32) return FindVersionNote<Elf32_Ehdr, Elf32_Shdr>(f, fields);
  return false;
}

}  // namespace

QString IncludeTrailingPathDelimiter(const QString& path) {
  return path.endsWith(u'/') ? path : path + u'/';
}

std::int64_t TVeskFileUtils::GetFileSize(const QString& Filename) {
  const QFileInfo info(Filename);
  if (!Filename.contains(u'*') && !Filename.contains(u'?')) {
    if (!info.exists()) return 0;
    return info.isDir() ? 0 : info.size();
  }
  QDir dir = info.dir();
  // Sorting by name settles which match is the first. If that one is a folder the result is 0,
  // even when files match after it.
  const QFileInfoList matches = dir.entryInfoList({info.fileName()},
                                                  QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                  QDir::Name);
  if (matches.isEmpty()) return 0;
  return matches.first().isDir() ? 0 : matches.first().size();
}

QString TVeskFileUtils::GetExeVersion(const QString& App, std::uint16_t& MajorNo, std::uint16_t& MinorNo,
                                      std::uint16_t& ReleaseNo, std::uint16_t& BuildNo) {
  std::uint16_t fields[4] = {65535, 65535, 65535, 65535};
  const bool found = !App.isEmpty() && ReadEmbeddedVersion(App, fields);
  if (!found) std::fill(std::begin(fields), std::end(fields), std::uint16_t(65535));
  MajorNo = fields[0];
  MinorNo = fields[1];
  ReleaseNo = fields[2];
  BuildNo = fields[3];
  if (!found) return {};
  return QStringLiteral("%1.%2.%3.%4").arg(MajorNo).arg(MinorNo).arg(ReleaseNo).arg(BuildNo);
}

QString TVeskFileUtils::GetExeVersion(const QString& App) {
  std::uint16_t a, b, c, d;
  return GetExeVersion(App, a, b, c, d);
}

QString TVeskFileUtils::GetDllorAppPath() {
  // The link's length is not known in advance: grow the buffer until it fits.
  std::vector<char> buffer(512);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) throw EVeskException(QStringLiteral("Erreur dans TVeskFileUtils.GetDllorAppPath "));
    // readlink writes no closing zero and cuts a long path silently. A result that fills the
    // buffer may therefore be cut, and is read again with double the room: 512, then 1024.
    if (static_cast<std::size_t>(n) < buffer.size()) return QFile::decodeName(QByteArray(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

QString TVeskFileUtils::GetAppFolder() {
  if (!GivenAppFolder().isEmpty()) return GivenAppFolder();
  return IncludeTrailingPathDelimiter(QFileInfo(GetDllorAppPath()).absolutePath());
}

void TVeskFileUtils::SetAppFolder(const QString& folder) {
  // The path is made absolute now, so a later change of the working directory does not move the
  // folder.
  GivenAppFolder() = folder.isEmpty() ? QString() : IncludeTrailingPathDelimiter(QDir(folder).absolutePath());
}

QString TVeskFileUtils::GetTempFolder() {
  const QString temp = QDir::tempPath();
  if (temp.isEmpty()) return {};
  return IncludeTrailingPathDelimiter(temp);
}

bool TVeskFileUtils::IsLocalFile(const QString& Filename) {
  // The limit to ASCII comes with isLetter because that also accepts letters such as "é". "C:\x"
  // passes, "/home/x" does not.
  return Filename.size() >= 2 && Filename[1] == u':' && Filename[0].unicode() < 128 && Filename[0].isLetter();
}

}  // namespace Kvarn::Framework
