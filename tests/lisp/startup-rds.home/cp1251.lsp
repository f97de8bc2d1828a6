(SETQ W "Привет")
