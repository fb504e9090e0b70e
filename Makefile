# The two set-up commands: `make play` and `make test`. Both install what is missing first;
# `make play` builds the game alone, `make test` every test and benchmark as well.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: play test deps configure game build

deps:
	@./tools/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

game: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tarnwick

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: game
	@./$(BUILD)/tarnwick

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
