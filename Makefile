# The two commands of the README:
#   make run    sets up, builds and starts Tolvane (default prefix)
#   make test   sets up, builds and runs every test headless
#   make install  puts the program where the desktop finds it (PREFIX, default /usr/local;
#                 DESTDIR as usual)
#   make deb      the Debian package, into build/deb/ (DEB_OUT), checked by lintian
#   make fuzz     builds the fuzz harnesses with clang and the sanitizers (FUZZ_BUILD, default
#                 build-fuzz) and runs each for FUZZ_SECONDS (default 60) on FUZZ_JOBS workers
#                 (default: every core); findings go to FUZZ_BUILD/findings/<harness>/
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup configure build run test install deb clean fuzz-build fuzz fuzz-merge

all: build

setup:
	bash scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/tolvane

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j $(JOBS)

PREFIX ?= /usr/local
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

# The package is built by dpkg-buildpackage from a copy of this tree (it writes its results
# beside the tree it builds, and its build directory into it), so the work tree stays clean.
# Its tests are make test's: DEB_BUILD_OPTIONS=nocheck leaves them out of the package build;
# `make deb DEB_BUILD_OPTIONS=` runs them there too. debian/rules gets this make's options only
# through DEB_BUILD_OPTIONS, not through MAKEFLAGS (which would override it).
DEB_OUT ?= $(BUILD)/deb
DEB_BUILD_OPTIONS ?= nocheck
DEB_LINTIAN ?= yes
deb: setup
	rm -rf $(DEB_OUT)/source
	mkdir -p $(DEB_OUT)/source
	rm -f $(DEB_OUT)/tolvane_* $(DEB_OUT)/tolvane-dbgsym_*
	tar -C . --exclude=./.git --exclude=./build --exclude='./build-*' --exclude=./.cache \
	    --exclude='./obj-*' --exclude='./$(BUILD)' -cf - . | tar -C $(DEB_OUT)/source -xf -
	cd $(DEB_OUT)/source && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
	    DEB_BUILD_OPTIONS="$(DEB_BUILD_OPTIONS) parallel=$(JOBS)" \
	    dpkg-buildpackage -us -uc -b $(if $(filter nocheck,$(DEB_BUILD_OPTIONS)),-Pnocheck)
	rm -rf $(DEB_OUT)/source
	if [ "$(DEB_LINTIAN)" = no ]; then :; \
	elif command -v lintian >/dev/null; then lintian --fail-on error,warning $(DEB_OUT)/tolvane_*.changes; \
	else echo "lintian is not installed: the package was not checked"; fi

clean:
	rm -rf $(BUILD)

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)
FUZZ_SANITIZE = -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer

fuzz-build: setup
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DTOLVANE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_C_FLAGS="$(FUZZ_SANITIZE)" -DCMAKE_CXX_FLAGS="$(FUZZ_SANITIZE)"
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target tvn_fuzzers

# FUZZ_HARNESSES="zip_update dos_path" runs only those.
fuzz: fuzz-build
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_HARNESSES)

# Minimises what the fuzzers found into the committed corpus (fuzz/corpus/<harness>/).
fuzz-merge: fuzz-build
	bash fuzz/merge.sh $(FUZZ_BUILD) $(FUZZ_HARNESSES)
