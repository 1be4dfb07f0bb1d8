'unterminated
(*
😀 # $ {