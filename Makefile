# Orvel DICOM Viewer: `make run` builds and starts the viewer on a synthetic
# sample study; `make test` runs every test. Both install what is missing.
BUILD_DIR ?= build
JOBS      ?= $(shell nproc)
CMAKE_BUILD_TYPE ?= RelWithDebInfo
PREFIX    ?= /usr/local
DESTDIR   ?=

.PHONY: all deps deps-test web host build sample run test bench fuzz install uninstall clean

all: build

deps:
	tools/deps/install.sh build

deps-test:
	tools/deps/install.sh test

# web/ becomes the scheme root: vendored libraries, joined scripts, generated data.
web:
	node tools/build-web.mjs

host: web
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE)
	cmake --build $(BUILD_DIR) -j$(JOBS)

build: deps host

sample: web
	node tools/dicomgen/cli.js sample $(BUILD_DIR)/sample

run: build sample
	$(BUILD_DIR)/OrvelDicomViewer $(BUILD_DIR)/sample

test: deps-test host
	tools/run-tests.sh $(BUILD_DIR)

# Coverage-guided fuzzing of the file layer, the sanitiser, the XML reader and
# Word import, FUZZ_SECONDS per target; findings land in fuzz-findings/.
FUZZ_SECONDS ?= 60
fuzz: deps-test web
	node tests/fuzz/run.js --seconds $(FUZZ_SECONDS)

bench: build
	bench/run.sh $(BUILD_DIR)

# The program, its launcher, icons, DICOM file type and software-centre entry.
# A staged install (DESTDIR, for packages) leaves the desktop's caches alone.
# Uninstall removes the files, then the folders the install made that are left
# empty (never one that was there before or holds anything else).
install: host
	tools/install-folders.sh note $(BUILD_DIR) "$(DESTDIR)" "$(PREFIX)"
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"
	@if [ -z "$(DESTDIR)" ]; then $(MAKE) --no-print-directory refresh-desktop-caches; fi

uninstall:
	@test -f $(BUILD_DIR)/install_manifest.txt || { echo "nothing installed from $(BUILD_DIR)"; exit 1; }
	sed 's|^|$(DESTDIR)|' $(BUILD_DIR)/install_manifest.txt | tr '\n' '\0' | xargs -0 rm -f --
	@if [ -z "$(DESTDIR)" ]; then $(MAKE) --no-print-directory refresh-desktop-caches; fi
	tools/install-folders.sh prune $(BUILD_DIR) "$(DESTDIR)" "$(PREFIX)"

.PHONY: refresh-desktop-caches
refresh-desktop-caches:
	-command -v update-mime-database >/dev/null && update-mime-database "$(PREFIX)/share/mime"
	-command -v update-desktop-database >/dev/null && update-desktop-database -q "$(PREFIX)/share/applications"
	-command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t -f "$(PREFIX)/share/icons/hicolor"

clean:
	rm -rf $(BUILD_DIR)
