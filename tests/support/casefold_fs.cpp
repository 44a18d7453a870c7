// casefold-fs: a FUSE file system that shows a folder as a case-folding
// file system (a FAT or exFAT stick, ext4 casefold, an SMB share) does: a
// name finds the entry whose name differs from it only in the case of
// ASCII letters, names are kept as they were created, and each file keeps
// its inode number, so that hard links stay one file.
//
//   casefold-fs BACKING_FOLDER MOUNT_POINT
//
// It returns once the mount is up, serving from the background until the
// mount point is unmounted.
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string g_backing;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameButForCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return i == a.size() && b[i] == '\0';
}

/// The path in the backing folder of path: each part is the entry of that
/// name, or else the one that differs from it only in case, or else (a name
/// to be made) the part as it is.
std::string Backing(const char* path) {
  std::string real = g_backing;
  std::string rest = path;
  std::size_t at = 0;
  while (at < rest.size()) {
    while (at < rest.size() && rest[at] == '/')
      ++at;
    if (at == rest.size()) break;
    const std::size_t end = rest.find('/', at);
    const std::string part = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? rest.size() : end;
    std::string chosen = part;
    struct stat exact {};
    if (::lstat((real + "/" + part).c_str(), &exact) != 0) {
      if (DIR* folder = ::opendir(real.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
          if (SameButForCase(part, entry->d_name)) {
            chosen = entry->d_name;
            break;
          }
        }
        ::closedir(folder);
      }
    }
    real += "/" + chosen;
  }
  return real;
}

int Result(int result) { return result < 0 ? -errno : result; }

void* Init(fuse_conn_info*, fuse_config* config) {
  config->use_ino = 1;  // Hard links are one file, as on the disk.
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  config->direct_io = 0;
  return nullptr;
}

int GetAttr(const char* path, struct stat* status, fuse_file_info* file) {
  if (file) return Result(::fstat(static_cast<int>(file->fh), status));
  return Result(::lstat(Backing(path).c_str(), status));
}

int ReadLink(const char* path, char* buffer, size_t size) {
  const ssize_t length = ::readlink(Backing(path).c_str(), buffer, size - 1);
  if (length < 0) return -errno;
  buffer[length] = '\0';
  return 0;
}

int MakeNode(const char* path, mode_t mode, dev_t device) {
  const std::string real = Backing(path);
  if (S_ISFIFO(mode)) return Result(::mkfifo(real.c_str(), mode));
  return Result(::mknod(real.c_str(), mode, device));
}

int MakeFolder(const char* path, mode_t mode) { return Result(::mkdir(Backing(path).c_str(), mode)); }
int Unlink(const char* path) { return Result(::unlink(Backing(path).c_str())); }
int RemoveFolder(const char* path) { return Result(::rmdir(Backing(path).c_str())); }
int Symlink(const char* target, const char* path) { return Result(::symlink(target, Backing(path).c_str())); }
int Link(const char* from, const char* to) { return Result(::link(Backing(from).c_str(), Backing(to).c_str())); }
int Chmod(const char* path, mode_t mode, fuse_file_info*) { return Result(::chmod(Backing(path).c_str(), mode)); }

int Rename(const char* from, const char* to, unsigned int flags) {
  if (flags != 0) return -EINVAL;
  return Result(::rename(Backing(from).c_str(), Backing(to).c_str()));
}

int Chown(const char* path, uid_t user, gid_t group, fuse_file_info*) {
  return Result(::lchown(Backing(path).c_str(), user, group));
}

int Truncate(const char* path, off_t size, fuse_file_info* file) {
  if (file) return Result(::ftruncate(static_cast<int>(file->fh), size));
  return Result(::truncate(Backing(path).c_str(), size));
}

int SetTimes(const char* path, const timespec times[2], fuse_file_info*) {
  return Result(::utimensat(AT_FDCWD, Backing(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int Open(const char* path, fuse_file_info* file) {
  const int fd = ::open(Backing(path).c_str(), file->flags & ~O_NOFOLLOW);
  if (fd < 0) return -errno;
  file->fh = static_cast<std::uint64_t>(fd);
  return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* file) {
  const int fd = ::open(Backing(path).c_str(), file->flags, mode);
  if (fd < 0) return -errno;
  file->fh = static_cast<std::uint64_t>(fd);
  return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  const ssize_t got = ::pread(static_cast<int>(file->fh), buffer, size, offset);
  return got < 0 ? -errno : static_cast<int>(got);
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  const ssize_t put = ::pwrite(static_cast<int>(file->fh), buffer, size, offset);
  return put < 0 ? -errno : static_cast<int>(put);
}

int StatFs(const char* path, struct statvfs* status) { return Result(::statvfs(Backing(path).c_str(), status)); }

int Release(const char*, fuse_file_info* file) {
  ::close(static_cast<int>(file->fh));
  return 0;
}

int Fsync(const char*, int only_data, fuse_file_info* file) {
  const int fd = static_cast<int>(file->fh);
  return Result(only_data ? ::fdatasync(fd) : ::fsync(fd));
}

int Access(const char* path, int mode) { return Result(::access(Backing(path).c_str(), mode)); }

int ReadFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  DIR* folder = ::opendir(Backing(path).c_str());
  if (!folder) return -errno;
  while (const dirent* entry = ::readdir(folder)) {
    struct stat status {};
    status.st_ino = entry->d_ino;
    status.st_mode = static_cast<mode_t>(entry->d_type) << 12;
    if (fill(buffer, entry->d_name, &status, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
  }
  ::closedir(folder);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: casefold-fs /BACKING_FOLDER MOUNT_POINT\n");
    return 2;
  }
  g_backing = argv[1];
  fuse_operations operations{};
  operations.init = Init;
  operations.getattr = GetAttr;
  operations.readlink = ReadLink;
  operations.mknod = MakeNode;
  operations.mkdir = MakeFolder;
  operations.unlink = Unlink;
  operations.rmdir = RemoveFolder;
  operations.symlink = Symlink;
  operations.rename = Rename;
  operations.link = Link;
  operations.chmod = Chmod;
  operations.chown = Chown;
  operations.truncate = Truncate;
  operations.utimens = SetTimes;
  operations.open = Open;
  operations.create = Create;
  operations.read = Read;
  operations.write = Write;
  operations.statfs = StatFs;
  operations.release = Release;
  operations.fsync = Fsync;
  operations.access = Access;
  operations.readdir = ReadFolder;
  // One thread, in the background once mounted; everyone may enter, as on
  // a stick, and the kernel checks the permission bits.
  std::vector<char*> args = {argv[0], const_cast<char*>("-s"), const_cast<char*>("-o"),
                             const_cast<char*>("allow_other,default_permissions,fsname=casefold"), argv[2]};
  return fuse_main(static_cast<int>(args.size()), args.data(), &operations, nullptr);
}
