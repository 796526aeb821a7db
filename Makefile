# Orvel DICOM Viewer: `make run` builds and starts the viewer on a synthetic
# sample study; `make test` runs every test. Both install what is missing.
BUILD_DIR ?= build
JOBS      ?= $(shell nproc)
CMAKE_BUILD_TYPE ?= RelWithDebInfo

.PHONY: all deps deps-test web host build sample run test bench fuzz clean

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

clean:
	rm -rf $(BUILD_DIR)
