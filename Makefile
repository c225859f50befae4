# The two commands: `make demo` builds and starts the demo; `make check` builds
# and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build check demo clean deps

all: build

deps:
	./scripts/deps.sh

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

check: deps
	./scripts/check.sh

demo: deps build
	./demo/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-*
