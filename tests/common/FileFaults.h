#pragma once

// The faults of a file system that tests bring about without mounting one:
// a full disk and permissions that hold even for root. Both last as long as
// the object that makes them, for this process (and what it forks) alone.

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

namespace Kvarn::Testing {

/// Writes beyond `octets` in any file fail (EFBIG) while it lives, as on a
/// full disk; root is bound by it too.
class DisqueLimite {
public:
  explicit DisqueLimite(rlim_t octets) {
    getrlimit(RLIMIT_FSIZE, &FAvant);
    FSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limite = FAvant;
    limite.rlim_cur = octets;
    setrlimit(RLIMIT_FSIZE, &limite);
  }
  ~DisqueLimite() {
    setrlimit(RLIMIT_FSIZE, &FAvant);
    std::signal(SIGXFSZ, FSignal);
  }
  DisqueLimite(const DisqueLimite&) = delete;
  DisqueLimite& operator=(const DisqueLimite&) = delete;

private:
  rlimit FAvant{};
  void (*FSignal)(int) = nullptr;
};

/// While it lives, the permissions of files and folders hold for this
/// process even as root: the capabilities that override them are set aside,
/// then taken back.
class PermissionsRespectees {
public:
  PermissionsRespectees() {
    syscall(SYS_capget, &FEntete, FAvant);
    __user_cap_header_struct entete = FEntete;
    __user_cap_data_struct sans[2] = {FAvant[0], FAvant[1]};
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      sans[cap / 32].effective &= ~(1u << (cap % 32));
    syscall(SYS_capset, &entete, sans);
  }
  ~PermissionsRespectees() {
    __user_cap_header_struct entete = FEntete;
    syscall(SYS_capset, &entete, FAvant);
  }
  PermissionsRespectees(const PermissionsRespectees&) = delete;
  PermissionsRespectees& operator=(const PermissionsRespectees&) = delete;

private:
  __user_cap_header_struct FEntete{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct FAvant[2]{};
};

}  // namespace Kvarn::Testing
