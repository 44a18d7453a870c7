# Quarnel: `make run` builds and starts the GUI program, `make test` builds
# and runs every test. Both first install whatever is missing.

# `make test SANITIZE=1` builds and tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build folder of its own.
ifeq ($(SANITIZE),1)
BUILD_DIR ?= build-sanitize
CMAKE_FLAGS += -DQUARNEL_SANITIZE=ON
endif
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo

# `make test WERROR=1` (as .ci/run does) turns compiler warnings into
# errors; a build of your own only shows them.
WERROR ?= 0
ifeq ($(WERROR),1)
CMAKE_FLAGS += -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
else
CMAKE_FLAGS += -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF
endif
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build run test check-style bench fuzz deb deb-check clean

all: build

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY$$QT_QPA_PLATFORM" ]; then \
	  echo "make run: no display here (DISPLAY is not set); quarnel needs a desktop session" >&2; exit 1; fi
	$(BUILD_DIR)/bin/quarnel

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The house style of the C++ files, the pictures drawn from draw.py, and the
# layer probes, compiled in $(BUILD_DIR) with the settings it has.
check-style: deps
	BUILD_DIR=$(BUILD_DIR) scripts/check-style

# The benchmarks against split and cat, and the recovery layer's against
# par2 create (see bench/README.md).
bench: build
	$(BUILD_DIR)/bin/bench_winfile
	$(BUILD_DIR)/bin/bench_peers --bin $(BUILD_DIR)/bin $(BENCH_ARGS)
	$(BUILD_DIR)/bin/bench_recovery $(RECOVERY_BENCH_ARGS)

# Builds the fuzzers with clang and runs each for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz: deps
	WERROR=$(WERROR) scripts/fuzz $(FUZZ_SECONDS)

# The Debian package, built with dpkg-buildpackage from a copy of the sources
# in $(DEB_DIR)/quarnel-<version> and checked by lintian: $(DEB_DIR)/quarnel_<version>_<arch>.deb.
DEB_DIR ?= $(BUILD_DIR)/deb
deb: deps
	scripts/build-deb $(DEB_DIR) $(JOBS)

# Rebuilds its source package in a clean root as a build daemon would,
# installs the package on this machine, runs both programs from their
# installed paths, and purges it again.
deb-check: deb
	JOBS=$(JOBS) scripts/deb-check "$(DEB_DIR)/quarnel_$$(dpkg-parsechangelog -l debian/changelog -S Version)_$$(dpkg --print-architecture).deb"

clean:
	rm -rf $(BUILD_DIR)
