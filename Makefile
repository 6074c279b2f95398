# make run        installs what the program needs, builds it, starts it
# make test       installs what the tests need, builds, runs every test
# make test-asan  the same tests under AddressSanitizer and UndefinedBehaviorSanitizer
# make test-tsan  the secure-storage tests under ThreadSanitizer
# make test-load  every test binary whole, shuffled, again and again, on busy
#                 cores, in both builds (scripts/tests-under-load)
# make bench      installs what the benchmarks need, builds, runs the benchmarks
# make install    builds the program and installs it, stripped, under PREFIX (/usr/local)
# make package    builds the program and its Debian package (arn_<version>_<arch>.deb)
# Each command installs only its own groups of packages (scripts/install-deps).
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
# The sanitizer build is for finding faults, not for stepping through: -O0
# (the test files compile a quarter faster than at -O1, which did not make
# the tests faster) with line tables only, which is all their reports print.
# Assertions stay on (Debug, no NDEBUG), KVARN_ASAN keeps the frame pointers.
ASAN_OPT ?= -O0 -g1
# CI keeps the optimised build of RelWithDebInfo without its debug
# information, which nobody reads there: the test files, whose test macros
# expand to much debug information, compile about a third faster.
ifeq ($(CI),true)
  CMAKE_FLAGS += -DKVARN_WERROR=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
endif

# A command that makes the build folder leaves out the parts whose packages
# it does not install; in a folder made already, it only turns its own on.
unless_configured = $(if $(wildcard $(BUILD)/CMakeCache.txt),,$(1))
configure = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) $(1) >/dev/null

.PHONY: run install package test test-asan test-tsan test-load bench clean

run:
	@bash scripts/install-deps program
	@$(call configure,$(call unless_configured,-DKVARN_BUILD_TESTS=OFF -DKVARN_BUILD_BENCH=OFF))
	@cmake --build $(BUILD) --target kvarn_program -j $(JOBS)
	@cd $(BUILD)/bin && ./arn

install:
	@bash scripts/install-deps program
	@$(call configure,$(call unless_configured,-DKVARN_BUILD_TESTS=OFF -DKVARN_BUILD_BENCH=OFF))
	@cmake --build $(BUILD) --target kvarn_program -j $(JOBS)
	@cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# The package holds what `cmake --install` puts under /usr; it is written
# into the build folder.
package:
	@bash scripts/install-deps program
	@$(call configure,$(call unless_configured,-DKVARN_BUILD_TESTS=OFF -DKVARN_BUILD_BENCH=OFF))
	@cmake --build $(BUILD) --target kvarn_program -j $(JOBS)
	@cd $(BUILD) && cpack -G DEB

test:
	@bash scripts/install-deps program tests
	@$(call configure,-DKVARN_BUILD_TESTS=ON $(call unless_configured,-DKVARN_BUILD_BENCH=OFF))
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

configure_asan = cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=$(ASAN_OPT)" "-DCMAKE_CXX_FLAGS_DEBUG=$(ASAN_OPT)" -DKVARN_ASAN=ON -DKVARN_BUILD_TESTS=ON -DKVARN_TESTS_ONE_BY_ONE=OFF -DKVARN_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null

test-asan:
	@bash scripts/install-deps program tests
	@$(configure_asan)
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS)

# The options of scripts/tests-under-load: the seeds, the runs of each, the
# cores of the tests and of the load (those make runs on by default).
LOAD_SEEDS ?= 7 42 1234
LOAD_RUNS ?= 5
LOAD_CORES ?=
test-load:
	@bash scripts/install-deps program tests load
	@$(call configure,-DKVARN_BUILD_TESTS=ON $(call unless_configured,-DKVARN_BUILD_BENCH=OFF))
	@cmake --build $(BUILD) -j $(JOBS)
	@$(configure_asan)
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@bash scripts/tests-under-load --seeds "$(LOAD_SEEDS)" --runs $(LOAD_RUNS) $(if $(LOAD_CORES),--cores $(LOAD_CORES)) $(BUILD) $(ASAN_BUILD)

# Only the library with a thread of its own; -O1 keeps the run short.
# ThreadSanitizer makes mlock do nothing: the test of locked pages is left out.
test-tsan:
	@bash scripts/install-deps program tests
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" -DKVARN_TSAN=ON -DKVARN_BUILD_TESTS=ON -DKVARN_TESTS_ONE_BY_ONE=OFF -DKVARN_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(TSAN_BUILD) --target securestorage_tests -j $(JOBS)
	@cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1 ./bin/securestorage_tests --gtest_filter=-CipherBaseTest.ACipherKeepsAllOfItsMemoryLockedWhileItLives

bench:
	@bash scripts/install-deps program benchmarks
	@$(call configure,-DKVARN_BUILD_BENCH=ON $(call unless_configured,-DKVARN_BUILD_TESTS=OFF))
	@cmake --build $(BUILD) -j $(JOBS)
	@bash bench/run

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
