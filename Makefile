# Front door. Each target installs missing Debian packages and builds first.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
QT5_DIR ?= build-qt5
DEMO ?= tetheredLens
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test test-qt5 test-debian13 docs sanitize bench clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Opens a demo; with no display it draws one frame under Xvfb and saves a screenshot.
run: build
	scripts/run-demo $(BUILD_DIR) $(DEMO)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The tellurix and Ondrel documentation in $(BUILD_DIR)/docs/ (open index.html there); any
# warning of Sphinx or Doxygen fails it.
docs: configure
	cmake --build $(BUILD_DIR) --target docs -j $(JOBS)
# The viewer library and the demos again with Qt 5.15, in their own folder, with their tests
# (the engine and the module are not built there: they do not use Qt).
test-qt5: deps
	cmake -S . -B $(QT5_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDREL_QT5=ON -DBUILD_TELLURIX=OFF
	cmake --build $(QT5_DIR) -j $(JOBS)
	cd $(QT5_DIR) && ctest --output-on-failure -j $(JOBS)

# `make test` again on a copy of this checkout in a Debian 13 root (Octave 9.4, Qt 6.8, NumPy 2,
# Python 3.13), made with debootstrap and kept in DEBIAN13_CACHE (/var/cache/tellurix-ondrel/
# debian13) while scripts/install-deps is unchanged. Needs root.
test-debian13:
	scripts/test-debian13 make test

# Every test again on a build with AddressSanitizer and UndefinedBehaviorSanitizer, in its own
# folder; tests that measure memory growth skip themselves there (CMake sets TELLURIX_SANITIZED).
# SANITIZE_OPTIONS=-DBUILD_ONDREL=OFF leaves out the viewer and the demos.
sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELLURIX_SANITIZE=ON \
	  $(SANITIZE_OPTIONS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: build
	scripts/bench $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(QT5_DIR)
